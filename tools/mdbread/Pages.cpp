#include "Pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    return readStretch(number, 1, into->data()) == 1;
}

size_t PageSource::readStretch(uint64_t first, size_t most, unsigned char* into) const
{
    if (!holds(first))
        return 0;
    // libmdb finds the file's end and seeks for every page it reads: pages it would not decode
    // (the file's header holds no key) are read here at once, with the bytes libmdb would give.
    if (mdb_->f->db_key == 0) {
        const size_t count = size_t(std::min<uint64_t>(most, pageCount_ - first));
        return ReadAt(fileno(mdb_->f->stream), into, count * pageSize_, first * pageSize_) / pageSize_;
    }
    if (mdb_read_alt_pg(mdb_, (unsigned long)first) != ssize_t(pageSize_))
        return 0;
    std::memcpy(into, mdb_->alt_pg_buf, pageSize_);
    return 1;
}

PageCache::PageCache(const PageSource& pages, size_t capacity) : pages_(pages), capacity_(capacity)
{
}

const unsigned char* PageCache::page(uint64_t number)
{
    if (number >= aheadFirst_ && number - aheadFirst_ < aheadCount_)
        return ahead_.data() + (number - aheadFirst_) * pages_.pageSize();
    ++clock_;
    for (Kept& kept : kept_)
        if (kept.number == number) {
            kept.used = clock_;
            return kept.bytes.data();
        }
    size_t most = 0;
    if (aheadCount_ > 0 && number == aheadFirst_ + aheadCount_)
        most = std::min(2 * aheadCount_, kMostAhead);
    else if (lastOne_ != kNone && number == lastOne_ + 1)
        most = 2;
    if (most == 0)
        return readOne(number);
    ahead_.resize(kMostAhead * pages_.pageSize());
    aheadCount_ = pages_.readStretch(number, most, ahead_.data());
    aheadFirst_ = number;
    return aheadCount_ > 0 ? ahead_.data() : nullptr;
}

const unsigned char* PageCache::readOne(uint64_t number)
{
    lastOne_ = number;
    if (kept_.size() < capacity_)
        kept_.emplace_back();
    Kept& oldest = *std::min_element(kept_.begin(), kept_.end(),
                                     [](const Kept& a, const Kept& b) { return a.used < b.used; });
    oldest.used = clock_;
    oldest.number = number;
    if (!pages_.read(number, &oldest.bytes)) {
        oldest.used = 0;  // holds nothing: the first to be taken again
        oldest.number = kNone;
        return nullptr;
    }
    return oldest.bytes.data();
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
