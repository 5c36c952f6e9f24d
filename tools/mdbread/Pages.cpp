#include "Pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/uio.h>
#include <unistd.h>

namespace kopr::mdb {
namespace {

// Page 0 of an Access 2007 or later file encrypted with a password keeps, from byte 0x299, the
// length of an Office EncryptionInfo and then the EncryptionInfo itself: its version (major,
// minor: 2 bytes each) and flags (4 bytes), then what its kind holds. A file without one keeps 0.
constexpr size_t kEncryptionInfoAt = 0x299;
constexpr unsigned kCryptoApiFlag = 0x04;
constexpr unsigned kAesFlag = 0x20;

std::optional<std::string> OfficeEncryption(const std::vector<unsigned char>& header)
{
    const Bytes page{header.data(), header.size()};
    if (!page.holds(kEncryptionInfoAt, 2))
        return std::nullopt;
    const size_t length = Get16(page.data + kEncryptionInfoAt);
    if (length < 8 || !page.holds(kEncryptionInfoAt + 2, length))
        return std::nullopt;
    const unsigned char* info = page.data + kEncryptionInfoAt + 2;
    const unsigned major = Get16(info);
    const unsigned minor = Get16(info + 2);
    const uint32_t flags = Get32(info + 4);
    if (major == 4 && minor == 4)
        return "Office agile encryption";
    if (major >= 2 && major <= 4 && minor == 2 && (flags & kCryptoApiFlag) != 0)
        return (flags & kAesFlag) != 0 ? "Office standard (AES) encryption" : "Office RC4 CryptoAPI encryption";
    if ((major == 3 || major == 4) && minor == 3)
        return "Office extensible encryption";
    return std::nullopt;
}

// Reads bytes [offset, offset + size) of file `descriptor` into `into`; how many it could.
size_t ReadAt(int descriptor, unsigned char* into, size_t size, uint64_t offset)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(descriptor, into + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got;
}

// Reads `count` pages (at most kMostStretch) of pageSize bytes from byte `offset` of file
// `descriptor`, one into each of into[], in one system call; how many it read whole.
size_t ReadPagesAt(int descriptor, unsigned char* const* into, size_t count, size_t pageSize, uint64_t offset)
{
    iovec parts[kMostStretch];
    for (size_t i = 0; i < count; ++i)
        parts[i] = iovec{into[i], pageSize};
    ssize_t n = 0;
    do
        n = preadv(descriptor, parts, int(count), off_t(offset));
    while (n < 0 && errno == EINTR);
    size_t whole = n > 0 ? size_t(n) / pageSize : 0;
    // A read cut short (by a signal, or a file cut meanwhile): the rest a page at a time.
    while (whole < count && ReadAt(descriptor, into[whole], pageSize, offset + whole * pageSize) == pageSize)
        ++whole;
    return whole;
}

// How many rows of a page a value may lead to: on a long-value page, the slots of its table whose
// rows are neither deleted nor moved (ValueReader refuses the others). None when the table leaves
// the page.
uint32_t RowsToAsk(const unsigned char* page, size_t pageSize, unsigned rowCountAt)
{
    const unsigned slots = Get16(page + rowCountAt);
    if (page[0] != kDataPage || std::memcmp(page + 4, "LVAL", 4) != 0 || rowCountAt + 2 + 2 * size_t(slots) > pageSize)
        return 0;
    uint32_t rows = 0;
    for (unsigned slot = 0; slot < slots; ++slot)
        rows += (Get16(page + rowCountAt + 2 + 2 * slot) & 0xC000) == 0 ? 1 : 0;
    return rows;
}

// Adds the pages whose bits are set in bits[0, bitBytes), the first bit naming page `first`.
bool AddBits(const PageSource& pages, const unsigned char* bits, size_t bitBytes, uint64_t first,
             std::vector<uint32_t>* numbers, std::string* problem, PastEnd pastEnd)
{
    for (size_t i = 0; i < bitBytes; ++i) {
        if (bits[i] == 0)
            continue;
        for (unsigned b = 0; b < 8; ++b) {
            if ((bits[i] & (1u << b)) == 0)
                continue;
            const uint64_t number = first + 8 * uint64_t(i) + b;
            if (!pages.holds(number)) {
                if (pastEnd == PastEnd::Skip)
                    continue;
                *problem = "its page map names page " + std::to_string(number)
                    + " past the end of the file";
                return false;
            }
            numbers->push_back(uint32_t(number));
        }
    }
    return true;
}

}  // namespace

PageSource::PageSource(MdbHandle* mdb, uint64_t fileSize)
    : mdb_(mdb), pageSize_(size_t(mdb->fmt->pg_size)), pageCount_(fileSize / pageSize_)
{
}

bool PageSource::holds(uint64_t number) const
{
    if (number < pageCount_)
        return true;
    if (!missing_)
        missing_ = number;
    return false;
}

bool PageSource::read(uint64_t number, std::vector<unsigned char>* into) const
{
    into->resize(pageSize_);
    unsigned char* page = into->data();
    return readStretch(number, &page, 1) == 1;
}

size_t PageSource::readStretch(uint64_t first, unsigned char* const* into, size_t most) const
{
    if (!holds(first))
        return 0;
    // libmdb finds the file's end and seeks for every page it reads: pages it would not decode
    // (the file's header holds no key) are read here at once, with the bytes libmdb would give.
    if (mostAtOnce() > 1) {
        const size_t count = size_t(std::min<uint64_t>(std::min(most, kMostStretch), pageCount_ - first));
        const size_t read = ReadPagesAt(fileno(mdb_->f->stream), into, count, pageSize_, first * pageSize_);
        pagesRead_ += read;
        return read;
    }
    if (mdb_read_alt_pg(mdb_, (unsigned long)first) != ssize_t(pageSize_))
        return 0;
    std::memcpy(into[0], mdb_->alt_pg_buf, pageSize_);
    ++pagesRead_;
    return 1;
}

PageCache::PageCache(const PageSource& pages, size_t keptBytes)
    : pages_(pages), capacity_(std::max(keptBytes / pages.pageSize(), 2 * kMostStretch))
{
}

const unsigned char* PageCache::page(uint64_t number)
{
    if (!pages_.holds(number))
        return nullptr;
    if (slotOf_.empty()) {
        slotOf_.assign(size_t(pages_.pageCount()), 0);
        lastValue_.assign(size_t(pages_.pageCount()), 0);
        aloneLetGo_.assign(size_t(pages_.pageCount()), false);
    }
    ++asks_;
    if (const uint32_t kept = slotOf_[number]; kept != 0) {
        Kept& page = kept_[kept - 1];
        if (page.ahead) {
            --unasked_;
            page.value = values_;  // a gap is between values that ask for it, not the one that read it
        }
        page.ahead = false;
        return asked(kept - 1);
    }
    const uint64_t grown = number == stretchEnd_ && stretchEnd_ > stretchFirst_ ? 2 * (stretchEnd_ - stretchFirst_) : 1;
    const uint64_t used = pages_.pagesRead() - unasked_;
    const uint64_t ahead = (used + 1) / 2 > unasked_ ? (used + 1) / 2 - unasked_ : 0;
    size_t most = size_t(std::min<uint64_t>({pages_.mostAtOnce(), grown, 1 + ahead, pages_.pageCount() - number}));
    for (size_t i = 1; i < most; ++i)
        if (slotOf_[number + i] != 0)
            most = i;
    uint32_t slots[kMostStretch] = {};
    bool passing[kMostStretch] = {};
    unsigned char* into[kMostStretch] = {};
    for (size_t i = 0; i < most; ++i) {
        slots[i] = takeSlot(number + i, &passing[i]);
        into[i] = kept_[slots[i]].bytes.get();
    }
    const size_t read = pages_.readStretch(number, into, most);
    const unsigned rowCountAt = unsigned(pages_.handle()->fmt->row_count_offset);
    // The pages after the one asked for first, so that it is the newest, or the first to give
    // way of those passing through.
    for (size_t i = most; i-- > 0;) {
        Kept& page = kept_[slots[i]];
        if (i >= read) {
            page.rowsLeft = 0;
            page.passing = false;
            linkSpare(slots[i]);
            continue;
        }
        page.number = number + i;
        if (readBefore(page.number)) {
            ++readAgain_;
            if (aloneLetGo_[page.number])
                aloneBack_ = values_ + 1;
        } else if (i == 0) {
            newValue_ = values_;
        }
        aloneLetGo_[page.number] = false;
        noteValue(page.number);
        page.rowsLeft = RowsToAsk(into[i], pages_.pageSize(), rowCountAt);
        page.ahead = i > 0;
        page.passing = passing[i];
        page.lastAsked = asks_;
        page.value = values_;
        page.gap = 0;
        page.lastGap = 0;
        slotOf_[page.number] = slots[i] + 1;
        if ((page.rowsLeft > 0 || i == 0) && !page.passing)
            linkKept(slots[i]);
        else
            linkSpare(slots[i]);
    }
    stretchFirst_ = number;
    stretchEnd_ = number + read;
    unasked_ += read > 0 ? read - 1 : 0;
    if (hook_ && readAgain_ >= hookAt_) {
        hookAt_ = readAgain_ + hookEvery_;
        hook_(readAgain_);
    }
    return read > 0 ? asked(slots[0]) : nullptr;
}

void PageCache::onReadAgain(uint64_t every, std::function<void(uint64_t readAgain)> hook)
{
    hookEvery_ = std::max<uint64_t>(every, 1);
    hookAt_ = readAgain_ + hookEvery_;
    hook_ = std::move(hook);
}

const unsigned char* PageCache::asked(uint32_t slot)
{
    Kept& page = kept_[slot];
    page.lastAsked = asks_;
    noteValue(page.number);
    if (page.value != values_) {
        page.lastGap = values_ - page.value;
        page.gap = std::max(page.gap, page.lastGap);
        page.value = values_;
    }
    const bool newest = (page.in == In::Fresh || page.in == In::Shared) && page.used == useOrder_;
    if (newest && page.rowsLeft > 1 && (page.in == In::Shared) == (page.gap > 0)) {
        --page.rowsLeft;
        return page.bytes.get();
    }
    unlink(slot);
    if (page.rowsLeft > 0)
        --page.rowsLeft;
    if (page.rowsLeft > 0 && !page.passing)
        linkKept(slot);
    else
        linkSpare(slot);  // its room is taken first; its bytes stay until the next call
    return page.bytes.get();
}

uint32_t PageCache::takeSlot(uint64_t number, bool* passing)
{
    *passing = false;
    if (spare_.oldest != kNoSlot)
        return release(spare_.oldest);
    if (kept_.size() < capacity_) {
        kept_.emplace_back();
        kept_.back().bytes.reset(new unsigned char[pages_.pageSize()]);
        return uint32_t(kept_.size() - 1);
    }
    // The room is the kept pages'. Of those with a gap, the one asked for least recently gives
    // way once the values since have passed it over: more than its gap; for a page never read
    // before, which the values to come are to share, as many as its last gap or a whole value;
    // for a page read again, more than have begun since a value last asked for that one. While
    // the values lately overflow what it keeps (overflowing(), see the class comment), only more
    // than its gap, or for a page never read before as many as its last gap.
    const bool overflow = overflowing();
    const uint32_t stale = shared_.oldest;
    if (stale != kNoSlot
        && (overdue(stale)
            || (readBefore(number) ? !overflow && passedOverMore(stale, number) : due(stale, overflow))))
        return release(stale);
    // So does the page one value alone asked for least recently, once a whole value has passed
    // it over, whatever passes through meanwhile; not while the values overflow what it keeps,
    // nor for kLongValueSpan values after a page so let go was read again (a later value came
    // back to it: the values share more pages than those one alone asked for so far).
    const uint32_t fresh = fresh_.oldest;
    if (fresh != kNoSlot && !overflow && (aloneBack_ == 0 || values_ + 1 - aloneBack_ > kLongValueSpan)
        && values_ - kept_[fresh].value > 1) {
        aloneLetGo_[kept_[fresh].number] = true;
        return release(fresh);
    }
    // Else the page read only passes through; while none passes, the page asked for least
    // recently gives way, and the page read is kept only if that one had waited too long.
    if (passing_.oldest != kNoSlot) {
        *passing = true;
        return release(passing_.oldest);
    }
    const uint32_t least = fresh == kNoSlot || (stale != kNoSlot && kept_[stale].used < kept_[fresh].used) ? stale : fresh;
    *passing = asks_ - kept_[least].lastAsked <= 4 * uint64_t(capacity_);
    return release(least);
}

uint32_t PageCache::release(uint32_t slot)
{
    Kept& page = kept_[slot];
    unlink(slot);
    if (slotOf_[page.number] == slot + 1)
        slotOf_[page.number] = 0;
    page.ahead = false;
    page.passing = false;
    return slot;
}

PageCache::List& PageCache::listOf(In in)
{
    return in == In::Spare ? spare_ : in == In::Passing ? passing_ : in == In::Fresh ? fresh_ : shared_;
}

void PageCache::noteValue(uint64_t number)
{
    lastValue_[number] = uint32_t(std::min<uint64_t>(values_, UINT32_MAX - 1) + 1);
}

bool PageCache::due(uint32_t slot, bool overflow) const
{
    const uint64_t lastGap = kept_[slot].lastGap;
    return values_ - kept_[slot].value >= (overflow ? lastGap : std::min<uint64_t>(lastGap, 2));
}

bool PageCache::passedOverMore(uint32_t slot, uint64_t number) const
{
    return values_ - kept_[slot].value > values_ - (lastValue_[number] - 1);
}

bool PageCache::overflowing() const
{
    return asks_ - valueBegan_ > capacity_ || (longValue_ != 0 && values_ - longValue_ <= kLongValueSpan)
        || newValue_ == 0 || values_ - newValue_ > 1;
}

bool PageCache::overdue(uint32_t slot) const
{
    return values_ - kept_[slot].value > kept_[slot].gap;
}

void PageCache::unlink(uint32_t slot)
{
    Kept& page = kept_[slot];
    if (page.in != In::None) {
        List& list = listOf(page.in);
        (page.older != kNoSlot ? kept_[page.older].newer : list.oldest) = page.newer;
        (page.newer != kNoSlot ? kept_[page.newer].older : list.newest) = page.older;
    }
    page.older = page.newer = kNoSlot;
    page.in = In::None;
}

void PageCache::linkKept(uint32_t slot)
{
    Kept& page = kept_[slot];
    page.in = page.gap > 0 ? In::Shared : In::Fresh;
    List& list = listOf(page.in);
    page.older = list.newest;
    page.newer = kNoSlot;
    (list.newest != kNoSlot ? kept_[list.newest].newer : list.oldest) = slot;
    list.newest = slot;
    page.used = ++useOrder_;
}

void PageCache::linkSpare(uint32_t slot)
{
    Kept& page = kept_[slot];
    page.in = page.passing ? In::Passing : In::Spare;
    List& list = listOf(page.in);
    page.newer = list.oldest;
    page.older = kNoSlot;
    (list.oldest != kNoSlot ? kept_[list.oldest].older : list.newest) = slot;
    list.oldest = slot;
}

std::optional<std::string> Encryption(const PageSource& pages)
{
    std::vector<unsigned char> page;
    if (!pages.jet3() && pages.handle()->f->jet_version != MDB_VER_JET4 && pages.read(0, &page)) {
        if (std::optional<std::string> office = OfficeEncryption(page))
            return "the file is encrypted with a password (" + *office + ")";
    }
    // libmdb decodes the pages of a file whose header holds a key; the catalog's definition
    // (page 2) shows whether they decode.
    if (pages.handle()->f->db_key != 0 && pages.read(2, &page) && page[0] != kDefinitionPage)
        return "the file's pages are encrypted and do not decode";
    return std::nullopt;
}

bool MappedPages(const PageSource& pages, const unsigned char* map, size_t mapSize,
                 std::vector<uint32_t>* numbers, std::string* problem, PastEnd pastEnd)
{
    numbers->clear();
    if (mapSize < 1) {
        *problem = "its page map is empty";
        return false;
    }
    if (map[0] == 0) {
        if (mapSize < 5) {
            *problem = "its page map is cut short";
            return false;
        }
        return AddBits(pages, map + 5, mapSize - 5, Get32(map + 1), numbers, problem, pastEnd);
    }
    if (map[0] != 1) {
        *problem = "its page map is of unknown type " + std::to_string(map[0]);
        return false;
    }
    const size_t bitBytes = pages.pageSize() - 4;
    std::vector<unsigned char> page;
    for (size_t entry = 0; 1 + 4 * entry + 4 <= mapSize; ++entry) {
        const uint32_t mapPage = Get32(map + 1 + 4 * entry);
        if (mapPage == 0 || (pastEnd == PastEnd::Skip && !pages.holds(mapPage)))
            continue;
        if (!pages.read(mapPage, &page) || page[0] != kPageMapPage) {
            *problem = "its page map leads to page " + std::to_string(mapPage) + ", which is no page map";
            return false;
        }
        if (!AddBits(pages, page.data() + 4, bitBytes, uint64_t(entry) * bitBytes * 8, numbers, problem, pastEnd))
            return false;
    }
    return true;
}

}  // namespace kopr::mdb
