#include "Text.h"

#include "Bytes.h"

#include <cerrno>
#include <vector>

namespace kopr::mdb {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Appends UTF-16 code units as UTF-8, joining pairs.
void AppendUtf16(const std::vector<char16_t>& units, std::string* out)
{
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] < 0xE000) {
            AppendUtf8(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00), out);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            AppendUtf8(kReplacement, out);
        } else {
            AppendUtf8(u, out);
        }
    }
}

}  // namespace

void AppendUtf8(char32_t c, std::string* out)
{
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xC0 | (c >> 6)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(char(0xE0 | (c >> 12)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (c >> 18)));
        out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    }
}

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

bool TextDecoder::decode(const unsigned char* data, size_t size, std::string* out) const
{
    if (jet3_) {
        if (converter_ == iconv_t(-1))
            return false;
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
            if (errno == E2BIG)
                continue;
            // A byte the code page does not define, or a character cut at the end.
            AppendUtf8(kReplacement, out);
            ++in;
            --inLeft;
            iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }
    std::vector<char16_t> units;
    units.reserve(size / 2 + 1);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        bool compressed = true;
        size_t at = 2;
        while (at < size) {
            if (data[at] == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                units.push_back(char16_t(data[at]));
                ++at;
            } else {
                if (size - at < 2)
                    return false;
                units.push_back(char16_t(Get16(data + at)));
                at += 2;
            }
        }
    } else {
        if (size % 2 != 0)
            return false;
        for (size_t at = 0; at < size; at += 2)
            units.push_back(char16_t(Get16(data + at)));
    }
    AppendUtf16(units, out);
    return true;
}

}  // namespace kopr::mdb
