#pragma once
// Little-endian numbers out of an Access file's bytes, and a view of a byte range that knows its
// size, so that every value is read only from inside the range it belongs to.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kopr::mdb {

inline unsigned Get16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

inline uint32_t Get24(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

inline uint32_t Get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t Get64(const unsigned char* p)
{
    return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
}

inline double GetDouble(const unsigned char* p)
{
    const uint64_t bits = Get64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline float GetFloat(const unsigned char* p)
{
    const uint32_t bits = Get32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Bytes [data, data + size) of a page or a value; never owns them.
struct Bytes {
    const unsigned char* data = nullptr;
    size_t size = 0;

    Bytes sub(size_t at, size_t length) const { return Bytes{data + at, length}; }
    bool holds(size_t at, size_t length) const { return at <= size && length <= size - at; }
};

}  // namespace kopr::mdb
