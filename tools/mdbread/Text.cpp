/*
 * Converts an Access file's stored text bytes to UTF-8, appending to *out. A Jet 3 decoder feeds
 * the bytes through the iconv converter that the constructor opens and the destructor closes. A
 * later file's bytes go to the UTF-16 joiner, as plain 2-byte units or, after an FF FE mark, in
 * compressed form.
 */
#include "Text.h"

#include "Bytes.h"
#include "../ReaderOutput.h"

#include <cerrno>

namespace kopr::mdb {

constexpr uint32_t kReplacement = 0xFFFD;

TextDecoder::TextDecoder(const std::string& codePage) : jet3_(!codePage.empty())
{
    if (jet3_)
        converter_ = iconv_open("UTF-8", codePage.c_str());
}

TextDecoder::~TextDecoder()
{
    if (converter_ != iconv_t(-1))
        iconv_close(converter_);
}

bool TextDecoder::decode(const unsigned char* data, size_t size, std::string* out, bool* validUtf16) const
{
    if (validUtf16)
        *validUtf16 = true;
    if (jet3_) {
        if (converter_ == iconv_t(-1))
            return false;
        // Resets the converter's shift state so that a previous value's state cannot carry into
        // this one.
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
        size_t inLeft = size;
        char buffer[1024];
        while (inLeft > 0) {
            char* to = buffer;
            size_t toLeft = sizeof buffer;
            const size_t done = iconv(converter_, &in, &inLeft, &to, &toLeft);
            out->append(buffer, size_t(to - buffer));
            if (done != size_t(-1))
                break;
            // E2BIG only means the buffer filled: its output is already appended, so the loop
            // converts on.
            if (errno == E2BIG)
                continue;
            // A byte the code page does not define, or a character cut at the end.
            reader::AppendUtf8(out, kReplacement);
            ++in;
            --inLeft;
            iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }
    reader::Utf16ToUtf8 text(out);
    // For example, FF FE 41 00 3A 26 gives 'A' from one byte; the 0 then switches to two-byte
    // units, giving U+263A.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        bool compressed = true;
        size_t at = 2;
        while (at < size) {
            if (data[at] == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                text.unit(data[at]);
                ++at;
            } else {
                if (size - at < 2)
                    return false;
                text.unit(Get16(data + at));
                at += 2;
            }
        }
    } else {
        if (size % 2 != 0)
            return false;
        for (size_t at = 0; at < size; at += 2)
            text.unit(Get16(data + at));
    }
    text.finish();
    if (validUtf16)
        *validUtf16 = !text.replaced();
    return true;
}

}  // namespace kopr::mdb
