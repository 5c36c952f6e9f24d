#pragma once
// The zip container of .xlsx and .ods workbooks, read with bounds: the directory's sizes are
// checked before a member is inflated, and the inflation itself stops at the directory's size
// and at the caller's limit, so a few-KB file that claims or holds a gigabyte is refused early.
// Members are inflated in pieces and handed on; nothing holds a whole member.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kopr::sheet {

class ZipArchive {
public:
    ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // Reads the central directory. False with *error for a file that is not a zip archive.
    bool open(const char* path, std::string* error);
    // The member's name as stored: `name` itself, or the one that equals it without regard to
    // ASCII case; empty when there is none.
    std::string find(const std::string& name) const;
    // Inflates member `name`, handing each piece to consume; consume returns false to stop
    // early, which is no failure. Fails (false, *error) for a missing or damaged member, or one
    // whose size in the directory or actual inflation passes limitBytes or differs from the
    // directory.
    bool read(const std::string& name, uint64_t limitBytes,
              const std::function<bool(const char*, size_t)>& consume, std::string* error);

private:
    struct Member {
        std::string name;
        uint16_t method = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t localOffset = 0;
    };
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    std::vector<Member> members_;
};

}  // namespace kopr::sheet
