#pragma once
// The pages of an Access file, read through libmdb where it undoes a Jet file's page encoding,
// the page map that names the pages a table's rows lie on, and what the file's header says of
// its encryption.
#include "Bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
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
// The most pages PageSource::readStretch reads at once.
constexpr size_t kMostStretch = 32;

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
    // Reads pages from `first` on, one into each of into[0, most) (1 to kMostStretch, each room for
    // a page), none past the end of the file, in one read; how many it read: 0 as read() fails for
    // `first`. A file whose pages libmdb decodes reads one page.
    size_t readStretch(uint64_t first, unsigned char* const* into, size_t most) const;
    // The most pages readStretch() reads at once.
    size_t mostAtOnce() const { return mdb_->f->db_key == 0 ? kMostStretch : 1; }
    // How many pages read() and readStretch() have read so far.
    uint64_t pagesRead() const { return pagesRead_; }
    // The first page asked for that lies past the end of the file; nothing while none was.
    std::optional<uint64_t> missingPage() const { return missing_; }
    // Forgets the page past the end asked for so far: what was read of it needs none.
    void forgetMissingPage() const { missing_.reset(); }

private:
    MdbHandle* mdb_;
    size_t pageSize_;
    uint64_t pageCount_;
    mutable std::optional<uint64_t> missing_;
    mutable uint64_t pagesRead_ = 0;
};

// The long-value pages of a reading, kept whole while rows of them are left to read, so that a
// page whose rows many values share (short values many to a page, chains whose rows lie side by
// side) is read from the file once, in whatever order the values ask for it, as long as the
// pages still in use fit in keptBytes. The caller begins each value it reads (beginValue) and
// asks for a page once for each row of it it reads (a reading takes each row once): a page asked
// for as many times as it holds rows that a value may lead to is needed no more, and its room is
// taken first. It holds at most keptBytes of pages (never fewer than 2 * kMostStretch), taken
// from the system as first needed, and 8 bytes and a bit for each page of the file.
// A kept page's gap: the most values begun after one that asked for it until the next one did;
// none while one value alone has. When the pages with rows left fill it, a page read takes the
// room of the kept page with a gap that was asked for least recently, once more values than its
// gap have begun since (they passed it over); for a page never read before, once as many as
// began between the last two values that asked for it have, or two; for a page read before, once
// more have than since a value last asked for the page read (it remembers, for each page, the
// values begun when one last asked for it or it was read). So a page whose rows left no value
// asks for (rows no value leads to; the rows of the values a reading by key passes over, which it
// never begins) gives way, as the least recently asked for, once the values that shared it are
// done and the next values' pages come, also where values that passed it over once left it a
// wide gap, or values ending after lengths of their own passed it over here and there: the next
// values ask for their pages more often; and pages that values visit more of than it keeps, all
// read before, give way no sooner than their widest gap says, unless the page read again is asked
// for more often. Else the kept page that one value alone asked for (or none, read
// ahead) least recently gives way once a whole value has passed it over, whatever passes through
// meanwhile: values that share a page ask for it one after another, so the pages of a value whose
// rows left no later value asks for (the values beside it on them ended before it got there, or a
// reading by key passes over the others) give way to the next values' pages; not for
// kLongValueSpan values after a page so let go is read again. While the value
// under way, or one of the last kLongValueSpan, has asked for pages more times than it keeps
// pages, or neither the value under way nor the one before has asked for a page never read
// before (the values come back to the pages they share, which may be more than it keeps though
// each value asks for fewer), the pages it keeps are those values' own, to be asked for again
// by the next ones, and which of them stay matters less than that they stay: a kept page gives
// way only once more values than its gap have passed it over, or, for a page never read before,
// as many as its last gap, and the page one value alone asked for not by a whole value passing it
// over (values ending early pass over pages that longer ones come back for, and the pages read
// again would take turns with those they displace).
// Otherwise the pages it keeps stay and a page read meanwhile only passes through (its room is
// taken first); while none passes, the page asked for least recently gives way, and the page read
// is kept if that one had not been asked for in four times as many asks as the pages it holds. So
// values that visit more such pages than it holds, one after another in any order, still find those
// it keeps (not a page, as they would if the page asked for least recently always gave way), and
// values that ask for the pages they share as the values before them did make none give way.
// A page asked for right after the pages read last comes with the pages after it in one read:
// twice as many as were read last up to kMostStretch in all, none that is kept, and only as many
// as keep the pages read ahead and never asked for at most half of the pages the reading has
// read and used (PageSource::pagesRead: its table's own pages too). So pages read ahead and left
// unused stop its growth, no layout makes a reading read more than one and a half times the pages
// it uses, and values read in page order cost a read for every kMostStretch pages.
class PageCache {
public:
    PageCache(const PageSource& pages, size_t keptBytes);

    // The rows asked for from now on are another value's: a reading asks for a value's rows one
    // after another, then for the next value's.
    void beginValue()
    {
        if (asks_ - valueBegan_ > capacity_)
            longValue_ = values_;
        valueBegan_ = asks_;
        ++values_;
    }
    // Page `number`'s bytes, valid until the next call; nullptr when PageSource::read fails.
    const unsigned char* page(uint64_t number);
    // Calls `hook` with the pages it has read from the file again, having let them go since it
    // read them, each time they pass another `every`.
    void onReadAgain(uint64_t every, std::function<void(uint64_t readAgain)> hook);

private:
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    // The lists a slot may be in: spare_, passing_, fresh_ or shared_ (or none, while it is taken).
    enum class In : unsigned char { None, Spare, Passing, Fresh, Shared };
    struct Kept {
        uint64_t number = 0;
        uint32_t rowsLeft = 0;  // rows not yet asked for; none: its room is taken first
        uint32_t older = kNoSlot;
        uint32_t newer = kNoSlot;
        In in = In::None;
        bool ahead = false;  // read ahead, not yet asked for
        bool passing = false;  // read while the kept pages filled the room: its room is taken first
        uint64_t lastAsked = 0;  // asks_ when it was asked for last (or read)
        uint64_t used = 0;  // when it became the newest of fresh_ and shared_ (useOrder_)
        uint64_t value = 0;  // values_ when it was asked for last (or read)
        uint64_t gap = 0;  // its gap (see the class comment) in values; 0: none yet
        uint64_t lastGap = 0;  // the values begun between the last two that asked for it
        std::unique_ptr<unsigned char[]> bytes;
    };
    // Slots in order, newest first.
    struct List {
        uint32_t newest = kNoSlot;
        uint32_t oldest = kNoSlot;
    };

    const unsigned char* asked(uint32_t slot);
    // A slot for page `number`, to be read, out of its list (see the class comment): *passing
    // says whether the page read into it only passes through.
    uint32_t takeSlot(uint64_t number, bool* passing);
    // Takes `slot` out of its list and out of slotOf_.
    uint32_t release(uint32_t slot);
    // Whether as many values as the last gap of the kept page in `slot`, or two (not while the
    // values `overflow` what it keeps), have begun since it was asked for last (due), or more than
    // its gap (overdue); or more than since a value last asked for page `number` (read before).
    bool due(uint32_t slot, bool overflow) const;
    bool overdue(uint32_t slot) const;
    bool passedOverMore(uint32_t slot, uint64_t number) const;
    // Whether the value under way, or one of the last kLongValueSpan, asked for pages more times
    // than it keeps pages, or neither it nor the one before asked for a page never read before.
    bool overflowing() const;
    void unlink(uint32_t slot);
    // The list of slots that are `in` (not None).
    List& listOf(In in);
    // Makes `slot` the newest of fresh_ or shared_ (as its gap says), or the next of spare_ (or
    // of passing_, for a page passing through) to be taken.
    void linkKept(uint32_t slot);
    void linkSpare(uint32_t slot);

    const PageSource& pages_;
    size_t capacity_;
    std::vector<uint32_t> slotOf_;  // by page number: 1 + its slot, or 0; sized at the first page asked for
    // By page number: 1 + the values begun (values_, at most UINT32_MAX - 1) when it was last read
    // or asked for; 0 while it was never read in this reading.
    std::vector<uint32_t> lastValue_;
    // By page number: let go as one value alone had asked for it, and not read since; and 1 + the
    // values begun when a page so let go was read again, 0 while none was (see takeSlot).
    std::vector<bool> aloneLetGo_;
    uint64_t aloneBack_ = 0;
    bool readBefore(uint64_t number) const { return lastValue_[number] != 0; }
    void noteValue(uint64_t number);
    std::vector<Kept> kept_;
    // The kept pages (rows left to ask for, not passing) in the order of use: those one value
    // alone has asked for, and those asked for by more; their `used` orders the two together.
    List fresh_;
    List shared_;
    uint64_t useOrder_ = 0;
    // The slots whose room is taken first, the next to take oldest: pages with no rows left and
    // slots a read did not fill. Then, once no kept page may give way, those of the pages passing
    // through, which therefore never stand before a free one.
    List spare_;
    List passing_;
    // The pages read last, [stretchFirst_, stretchEnd_).
    uint64_t stretchFirst_ = 0;
    uint64_t stretchEnd_ = 0;
    // The pages read ahead and not asked for (if let go unasked, never).
    uint64_t unasked_ = 0;
    // The pages asked for so far.
    uint64_t asks_ = 0;
    // The values begun so far (beginValue).
    uint64_t values_ = 0;
    // asks_ when the value under way began; the last value (values_ when it was under way) that
    // asked for pages more times than it keeps pages, and the last that asked for a page never
    // read before, 0 while none did; and for how many values after the first of those the kept
    // pages are taken to be in use still (see the class comment).
    uint64_t valueBegan_ = 0;
    uint64_t longValue_ = 0;
    uint64_t newValue_ = 0;
    static constexpr uint64_t kLongValueSpan = 8;
    uint64_t readAgain_ = 0;  // pages read from the file again
    uint64_t hookEvery_ = 0;
    uint64_t hookAt_ = 0;  // readAgain_ at which hook_ is called next
    std::function<void(uint64_t)> hook_;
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
