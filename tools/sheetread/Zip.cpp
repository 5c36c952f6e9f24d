/*
 * Reads a zip file's central directory into members_ once, in open, then inflates one member per
 * read call and streams the output in chunks to a callback. open must succeed before find or read,
 * which only search members_. The descriptor stays open for the archive's life, and read works at
 * absolute offsets, so members can be read in any order. Directory sizes are checked against the
 * file and the caller's limit before inflating, and the inflated count is held to the directory
 * size as it goes.
 */
#include "Zip.h"

#include "SheetCells.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace kopr::sheet {
namespace {

// A 16-bit entry count can name at most 65535 members.
constexpr size_t kMaxMembers = 65535;

}  // namespace

ZipArchive::~ZipArchive()
{
    // Once ::open succeeded, fd_ stays set even when open later fails, and it is closed here.
    if (fd_ >= 0)
        close(fd_);
}

bool ZipArchive::open(const char* path, std::string* error)
{
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return (*error = std::string("cannot open ") + path), false;
    fileSize_ = uint64_t(st.st_size);
    // The end record lies in the last 22 bytes plus at most a 64 KB comment.
    const uint64_t tail = fileSize_ < 22 + 65535 ? fileSize_ : 22 + 65535;
    std::vector<unsigned char> end(tail);
    if (tail < 22 || !ReadAt(fd_, fileSize_ - tail, end.data(), tail))
        return (*error = "not a zip archive"), false;
    int64_t at = -1;
    // Searches backward from the last place a 22-byte record fits, so the match nearest the end is
    // taken.
    for (int64_t i = int64_t(tail) - 22; i >= 0 && at < 0; --i)
        if (Le32(&end[size_t(i)]) == 0x06054b50)
            at = i;
    if (at < 0)
        return (*error = "not a zip archive (no directory end)"), false;
    const unsigned char* e = &end[size_t(at)];
    const uint32_t count = Le16(e + 10);
    const uint64_t dirSize = Le32(e + 12);
    const uint64_t dirOffset = Le32(e + 16);
    // All-ones in the entry count or the directory offset mean the real values live in zip64
    // records, which are not read.
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFFu)
        return (*error = "zip64 archives are not read"), false;
    // The sum is done in 64 bits from 32-bit fields, so it cannot wrap, and the directory must lie
    // wholly within the file.
    if (dirOffset + dirSize > fileSize_ || count > kMaxMembers)
        return (*error = "damaged zip directory"), false;
    std::vector<unsigned char> dir(static_cast<size_t>(dirSize));
    if (!ReadAt(fd_, dirOffset, dir.data(), dir.size()))
        return (*error = "damaged zip directory"), false;
    size_t p = 0;
    // Each central entry is 46 fixed bytes followed by its name, extra field and comment. Every
    // length is checked against the buffer before it is used.
    for (uint32_t i = 0; i < count; ++i) {
        if (p + 46 > dir.size() || Le32(&dir[p]) != 0x02014b50)
            return (*error = "damaged zip directory"), false;
        const unsigned char* h = &dir[p];
        Member m;
        m.method = uint16_t(Le16(h + 10));
        m.compressedSize = Le32(h + 20);
        m.size = Le32(h + 24);
        const size_t nameLength = Le16(h + 28), extra = Le16(h + 30), comment = Le16(h + 32);
        m.localOffset = Le32(h + 42);
        if (p + 46 + nameLength + extra + comment > dir.size())
            return (*error = "damaged zip directory"), false;
        m.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        if (m.size == 0xFFFFFFFFu || m.compressedSize == 0xFFFFFFFFu || m.localOffset == 0xFFFFFFFFu)
            return (*error = "zip64 members are not read"), false;
        members_.push_back(std::move(m));
        p += 46 + nameLength + extra + comment;
    }
    return true;
}

std::string ZipArchive::find(const std::string& name) const
{
    // The exact pass runs first, so an exact name wins over one matched by SameName. Within each
    // pass the first entry in the directory is returned.
    for (const Member& m : members_)
        if (m.name == name)
            return m.name;
    for (const Member& m : members_)
        if (SameName(m.name, name))
            return m.name;
    return std::string();
}

bool ZipArchive::read(const std::string& name, uint64_t limitBytes,
                      const std::function<bool(const char*, size_t)>& consume, std::string* error)
{
    const std::string shown = Quoted(name);  // for the failure lines: a member name may be long
    const Member* m = nullptr;
    // There is no break, so with duplicate names the last directory entry is read, while find
    // returns the first.
    for (const Member& candidate : members_)
        if (candidate.name == name)
            m = &candidate;
    if (!m)
        return (*error = "no part " + shown), false;
    // This is checked before any byte is read, so a member claiming more than the limit is refused
    // at once.
    if (m->size > limitBytes)
        return (*error = "part " + shown + " inflates to " + std::to_string(m->size)
                         + " bytes, more than a workbook part may hold ("
                         + std::to_string(limitBytes) + ")"),
               false;
    unsigned char local[30];
    if (!ReadAt(fd_, m->localOffset, local, sizeof local) || Le32(local) != 0x04034b50)
        return (*error = "damaged part " + shown), false;
    // Data begins after the local header's own name and extra lengths, which are read here rather
    // than taken from the directory.
    uint64_t offset = m->localOffset + 30 + Le16(local + 26) + Le16(local + 28);
    if (offset + m->compressedSize > fileSize_)
        return (*error = "damaged part " + shown + " (cut short)"), false;
    if (m->method != 0 && m->method != 8)
        return (*error = "part " + shown + " is compressed in a way not read"), false;

    // Input is read 64 KB at a time, and output is handed on in pieces of at most 256 KB.
    constexpr size_t kIn = 1 << 16, kOut = 1 << 18;
    std::unique_ptr<unsigned char[]> in(new unsigned char[kIn]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[kOut]);
    uint64_t left = m->compressedSize;
    uint64_t produced = 0;
    const auto tooLarge = [&] {
        *error = "part " + shown + " inflates to more than its directory size ("
                 + std::to_string(m->size) + " bytes)";
        return false;
    };

    if (m->method == 0) {
        // Stored data must be exactly as long as its stated size. A consume that returns false
        // ends the read with success.
        if (m->compressedSize != m->size)
            return (*error = "damaged part " + shown), false;
        while (left > 0) {
            const size_t n = left < kIn ? size_t(left) : kIn;
            if (!ReadAt(fd_, offset, in.get(), n))
                return (*error = "damaged part " + shown), false;
            offset += n;
            left -= n;
            if (!consume(reinterpret_cast<const char*>(in.get()), n))
                return true;
        }
        return true;
    }

    z_stream z{};
    // Negative window bits select raw deflate with no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return (*error = "cannot inflate"), false;
    // inflateEnd runs on every return below, success or error.
    struct Ender {
        z_stream* z;
        ~Ender() { inflateEnd(z); }
    } ender{&z};
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (z.avail_in == 0) {
            // More input is read only once inflate has taken all of the last batch. Running out
            // before Z_STREAM_END means the stream was cut short.
            if (left == 0)
                return (*error = "damaged part " + shown + " (cut short)"), false;
            const size_t n = left < kIn ? size_t(left) : kIn;
            if (!ReadAt(fd_, offset, in.get(), n))
                return (*error = "damaged part " + shown), false;
            offset += n;
            left -= n;
            z.next_in = in.get();
            z.avail_in = uInt(n);
        }
        z.next_out = out.get();
        z.avail_out = uInt(kOut);
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return (*error = "damaged part " + shown + " (bad compressed data)"), false;
        const size_t n = kOut - z.avail_out;
        // Z_BUF_ERROR alone means no progress was possible this round. It is treated as damage
        // only when nothing came out while input remained; otherwise the next round brings more
        // input.
        if (status == Z_BUF_ERROR && n == 0 && z.avail_in != 0)
            return (*error = "damaged part " + shown + " (bad compressed data)"), false;
        // For example, a few-KB member whose directory claims 1 MB, read under a 16 MB limit, that
        // actually inflates to a gigabyte stops as soon as produced passes 1,048,576, within one
        // 256 KB buffer.
        produced += n;
        // The directory can lie: the inflation itself is held to the size it gave.
        if (produced > m->size)
            return tooLarge();
        if (n > 0 && !consume(reinterpret_cast<const char*>(out.get()), n))
            return true;
    }
    // Inflating to fewer bytes than stated is damage too, so the directory size must be matched
    // exactly.
    if (produced != m->size)
        return (*error = "damaged part " + shown + " (size differs from the directory)"), false;
    return true;
}

}  // namespace kopr::sheet
