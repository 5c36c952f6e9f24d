#pragma once
// The text of an Access file in UTF-8: names and values of Jet 4 and ACE files are UTF-16LE, a
// value perhaps in the format's Unicode compression; a Jet 3 file keeps its text in the code page
// its header names.
#include <cstddef>
#include <string>

#include <iconv.h>

namespace kopr::mdb {

class TextDecoder {
public:
    // codePage: the iconv name of a Jet 3 file's code page; empty for a later file.
    explicit TextDecoder(const std::string& codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // False when a Jet 3 file's code page cannot be converted here.
    bool ready() const { return !jet3_ || converter_ != iconv_t(-1); }

    // Appends the UTF-8 text of `size` stored bytes to *out. A value that starts FF FE is
    // compressed: one byte a character (U+0001 to U+00FF) until a 0 byte switches to two bytes
    // a character and the next 0 back. UTF-16 pairs are joined and a lone surrogate becomes
    // U+FFFD; a byte the code page does not define becomes U+FFFD too. False when the bytes are
    // no text: UTF-16 cut in the middle of a unit. *validUtf16 (when given) says whether the
    // UTF-16 of a later file held no lone surrogate.
    bool decode(const unsigned char* data, size_t size, std::string* out, bool* validUtf16 = nullptr) const;

private:
    bool jet3_;
    iconv_t converter_ = iconv_t(-1);
};

}  // namespace kopr::mdb
