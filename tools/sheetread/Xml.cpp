#include "Xml.h"

#include <cstring>

namespace kopr::sheet {
namespace {

constexpr char kSeparator = '|';

}  // namespace

std::string_view LocalName(const char* name)
{
    const char* bar = std::strrchr(name, kSeparator);
    return bar ? std::string_view(bar + 1) : std::string_view(name);
}

const char* Attribute(const char** attributes, std::string_view local, std::string_view uriEnd)
{
    for (const char** a = attributes; *a; a += 2) {
        const char* bar = std::strrchr(a[0], kSeparator);
        const std::string_view name = bar ? std::string_view(bar + 1) : std::string_view(a[0]);
        if (name != local)
            continue;
        if (!uriEnd.empty()) {
            if (!bar)
                continue;
            const std::string_view uri(a[0], size_t(bar - a[0]));
            if (uri.size() < uriEnd.size() || uri.substr(uri.size() - uriEnd.size()) != uriEnd)
                continue;
        }
        return a[1];
    }
    return nullptr;
}

XmlStream::XmlStream(XmlHandler* handler)
    : parser_(XML_ParserCreateNS("UTF-8", kSeparator)), handler_(handler)
{
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_,
        [](void* self, const XML_Char* name, const XML_Char** attributes) {
            static_cast<XmlStream*>(self)->handler_->start(LocalName(name), attributes);
        },
        [](void* self, const XML_Char* name) {
            static_cast<XmlStream*>(self)->handler_->end(LocalName(name));
        });
    XML_SetCharacterDataHandler(parser_, [](void* self, const XML_Char* s, int length) {
        static_cast<XmlStream*>(self)->handler_->text(s, size_t(length));
    });
    XML_SetStartDoctypeDeclHandler(
        parser_, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            static_cast<XmlStream*>(self)->fail("a part holds a document type declaration");
        });
}

XmlStream::~XmlStream()
{
    XML_ParserFree(parser_);
}

void XmlStream::stop()
{
    if (!stopped_) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

void XmlStream::fail(const std::string& description, int status)
{
    if (failure_.empty()) {
        failure_ = description;
        status_ = status;
    }
    stop();
}

bool XmlStream::parse(ZipArchive& zip, const std::string& name, uint64_t limitBytes, std::string* error)
{
    std::string parseError;
    const bool read = zip.read(
        name, limitBytes,
        [&](const char* data, size_t size) {
            if (XML_Parse(parser_, data, int(size), XML_FALSE) != XML_STATUS_OK) {
                if (!stopped_)
                    parseError = std::string("part ") + name + " is not well-formed XML ("
                                 + XML_ErrorString(XML_GetErrorCode(parser_)) + " at line "
                                 + std::to_string(XML_GetCurrentLineNumber(parser_)) + ")";
                return false;
            }
            return !stopped_;
        },
        error);
    if (!failure_.empty())
        return (*error = failure_), false;
    if (!read)
        return false;
    if (!parseError.empty())
        return (*error = parseError), false;
    if (stopped_)
        return true;
    if (XML_Parse(parser_, "", 0, XML_TRUE) != XML_STATUS_OK) {
        if (!failure_.empty())
            return (*error = failure_), false;
        if (stopped_)
            return true;
        *error = std::string("part ") + name + " is not well-formed XML ("
                 + XML_ErrorString(XML_GetErrorCode(parser_)) + ")";
        return false;
    }
    return failure_.empty() || ((*error = failure_), false);
}

}  // namespace kopr::sheet
