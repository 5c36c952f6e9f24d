#include "Pages.h"

namespace kopr::mdb {
namespace {

// Adds the pages whose bits are set in bits[0, bitBytes), the first bit naming page `first`.
bool AddBits(const PageSource& pages, const unsigned char* bits, size_t bitBytes, uint64_t first,
             std::vector<uint32_t>* numbers, std::string* problem)
{
    for (size_t i = 0; i < bitBytes; ++i) {
        if (bits[i] == 0)
            continue;
        for (unsigned b = 0; b < 8; ++b) {
            if ((bits[i] & (1u << b)) == 0)
                continue;
            const uint64_t number = first + 8 * uint64_t(i) + b;
            if (number >= pages.pageCount()) {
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

bool PageSource::read(uint64_t number, std::vector<unsigned char>* into) const
{
    if (number >= pageCount_ || mdb_read_alt_pg(mdb_, (unsigned long)number) != ssize_t(pageSize_))
        return false;
    into->assign(mdb_->alt_pg_buf, mdb_->alt_pg_buf + pageSize_);
    return true;
}

bool MappedPages(const PageSource& pages, const unsigned char* map, size_t mapSize,
                 std::vector<uint32_t>* numbers, std::string* problem)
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
        return AddBits(pages, map + 5, mapSize - 5, Get32(map + 1), numbers, problem);
    }
    if (map[0] != 1) {
        *problem = "its page map is of unknown type " + std::to_string(map[0]);
        return false;
    }
    const size_t bitBytes = pages.pageSize() - 4;
    std::vector<unsigned char> page;
    for (size_t entry = 0; 1 + 4 * entry + 4 <= mapSize; ++entry) {
        const uint32_t mapPage = Get32(map + 1 + 4 * entry);
        if (mapPage == 0)
            continue;
        if (!pages.read(mapPage, &page) || page[0] != kPageMapPage) {
            *problem = "its page map leads to page " + std::to_string(mapPage) + ", which is no page map";
            return false;
        }
        if (!AddBits(pages, page.data() + 4, bitBytes, uint64_t(entry) * bitBytes * 8, numbers, problem))
            return false;
    }
    return true;
}

}  // namespace kopr::mdb
