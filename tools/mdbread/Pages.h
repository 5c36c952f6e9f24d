#pragma once
// The pages of an Access file, read through libmdb where it undoes a Jet file's page encoding,
// the page map that names the pages a table's rows lie on, and what the file's header says of
// its encryption.
#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// mdbtools.h includes glib inside its extern "C" block; glib's C++ parts need the standard
// headers above to be seen first.
#include <glib.h>
#include <mdbtools.h>

namespace kopr::mdb {

constexpr unsigned char kDataPage = 0x01;
constexpr unsigned char kDefinitionPage = 0x02;
constexpr unsigned char kPageMapPage = 0x05;

class PageSource {
public:
    // fileSize: the file's size in bytes; pages past it are never read.
    PageSource(MdbHandle* mdb, uint64_t fileSize);

    MdbHandle* handle() const { return mdb_; }
    bool jet3() const { return IS_JET3(mdb_); }
    size_t pageSize() const { return pageSize_; }
    uint64_t pageCount() const { return pageCount_; }

    // Whether page `number` lies inside the file. A page past its end is remembered: a reading
    // that needs one finds the file cut short (missingPage()).
    bool holds(uint64_t number) const;
    // Reads page `number` whole into *into; false when it lies past the end of the file
    // (remembered as by holds()) or cannot be read.
    bool read(uint64_t number, std::vector<unsigned char>* into) const;
    // The first page asked for that lies past the end of the file; nothing while none was.
    std::optional<uint64_t> missingPage() const { return missing_; }
    // Forgets the page past the end asked for so far: what was read of it needs none.
    void forgetMissingPage() const { missing_.reset(); }

private:
    MdbHandle* mdb_;
    size_t pageSize_;
    uint64_t pageCount_;
    mutable std::optional<uint64_t> missing_;
};

// The pages read last, each kept whole, so that rows read one after another from a few pages
// (the long values of a table's rows) read each page once.
class PageCache {
public:
    // capacity: how many pages it keeps.
    PageCache(const PageSource& pages, size_t capacity);

    // Page `number`'s bytes, valid until the next call; nullptr when PageSource::read fails.
    const unsigned char* page(uint64_t number);

private:
    struct Kept {
        static constexpr uint64_t kNone = UINT64_MAX;
        uint64_t number = kNone;
        uint64_t used = 0;  // when it was asked for last
        std::vector<unsigned char> bytes;
    };

    const PageSource& pages_;
    size_t capacity_;
    std::vector<Kept> kept_;
    uint64_t clock_ = 0;
};

// Why the file's pages cannot be read, when they are encrypted: the Office encryption that the
// header of an Access 2007 or later file names ("Office agile encryption", ...), or a page
// encoding under which the catalog's definition page does not decode. Nothing for a file whose
// pages read as they are or decode (a Jet 4 file with only a database password among them).
std::optional<std::string> Encryption(const PageSource& pages);

// What a usage map that names pages past the end of the file gives: a failure, or the pages
// inside the file alone (the first one past its end is remembered all the same, see
// PageSource::holds).
enum class PastEnd { Refuse, Skip };

// The pages a usage map names, in ascending order: a map of type 0 holds its first page and a
// bit a page; one of type 1 names map pages, each a bit a page for its stretch of the file.
// False (and why in *problem) when the map is of another type, too short, or names a map page
// that is none, or (as pastEnd says) a page past the end of the file.
bool MappedPages(const PageSource& pages, const unsigned char* map, size_t mapSize,
                 std::vector<uint32_t>* numbers, std::string* problem, PastEnd pastEnd = PastEnd::Refuse);

}  // namespace kopr::mdb
