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
    // Reads pages from `first` on, at most `most` (1 or more) and none past the end of the file,
    // in one read, into `into` (room for `most` pages, filled one after another); how many it
    // read: 0 as read() fails for `first`. A file whose pages libmdb decodes reads one page.
    size_t readStretch(uint64_t first, size_t most, unsigned char* into) const;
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

// The long-value pages read last, each kept whole, so that rows read one after another from a few
// pages (the long values of a table's rows) read each page once; and a chain whose rows lie on
// page after page costs a read for many pages, not one each. It keeps the last `capacity` pages
// read one at a time, and the stretch of pages read last: a page asked for right after that
// stretch, or after the page read one at a time last, is read with the pages that follow it,
// twice as many as the stretch before up to kMostAhead, so that rows read at random cost a page
// read each as before and rows read in page order a read for every kMostAhead pages. It holds at
// most capacity + kMostAhead pages.
class PageCache {
public:
    static constexpr size_t kMostAhead = 32;

    // capacity: how many pages read one at a time it keeps.
    PageCache(const PageSource& pages, size_t capacity);

    // Page `number`'s bytes, valid until the next call; nullptr when PageSource::read fails.
    const unsigned char* page(uint64_t number);

private:
    static constexpr uint64_t kNone = UINT64_MAX;
    struct Kept {
        uint64_t number = kNone;
        uint64_t used = 0;  // when it was asked for last
        std::vector<unsigned char> bytes;
    };

    const unsigned char* readOne(uint64_t number);

    const PageSource& pages_;
    size_t capacity_;
    std::vector<Kept> kept_;
    uint64_t clock_ = 0;
    uint64_t lastOne_ = kNone;  // the page read one at a time last
    // The stretch read last: aheadCount_ pages from aheadFirst_, in room for kMostAhead pages
    // taken at the first stretch.
    std::vector<unsigned char> ahead_;
    uint64_t aheadFirst_ = 0;
    size_t aheadCount_ = 0;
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
