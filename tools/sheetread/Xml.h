#pragma once
// A streaming XML reader over expat for the workbook parts: fed in pieces as they are inflated,
// it hands each element's local name (namespace left off) and attributes to a handler, which
// may stop the parse once it has what it needs. Documents with a DOCTYPE are refused, so no
// entity can expand.
#include "ReaderProtocol.h"
#include "Zip.h"

#include <expat.h>

#include <string>
#include <string_view>

namespace kopr::sheet {

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // attributes: name, value pairs ending with nullptr; a prefixed name arrives as
    // "namespace-uri|local" (see Attribute).
    virtual void start(std::string_view name, const char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(const char* s, size_t length) = 0;
};

// The local part of an expat name ("uri|local" or "local").
std::string_view LocalName(const char* name);
// The value of the attribute whose local name is `local` (and, when given, whose namespace URI
// ends with `uriEnd`), or nullptr.
const char* Attribute(const char** attributes, std::string_view local, std::string_view uriEnd = {});

class XmlStream {
public:
    explicit XmlStream(XmlHandler* handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Parses zip member `name` (at most limitBytes inflated). True when the document was read
    // to its end or stopped by the handler; false with *error when the part is missing, damaged,
    // too large, not well-formed XML, or the handler failed (fail()).
    bool parse(ZipArchive& zip, const std::string& name, uint64_t limitBytes, std::string* error);
    // For handlers: end the parse early, as done, or as failed with a description.
    void stop();
    void fail(const std::string& description, int status = reader::kNotWorkbook);
    // The status of a failed parse (kNotWorkbook, or the one given to fail()).
    int status() const { return status_; }

private:
    XML_Parser parser_;
    XmlHandler* handler_;
    bool stopped_ = false;
    std::string failure_;
    int status_ = reader::kNotWorkbook;
};

}  // namespace kopr::sheet
