#pragma once
// A streaming XML reader over expat for the workbook parts: fed in pieces as they are inflated,
// it hands each element's local name (namespace left off) and attributes to a handler, which
// may stop the parse once it has what it needs. Documents with a DOCTYPE are refused, so no
// entity can expand; so are elements nested deeper than kMaxXmlDepth, a single tag, comment
// or other markup longer than kMaxXmlToken, and a reference in text ("&amp;", "&#65;") longer
// than kMaxXmlReference, which expat would scan again for every piece fed.
#include "ReaderProtocol.h"
#include "Zip.h"

#include <expat.h>

#include <string>
#include <string_view>

namespace kopr::sheet {

// Bounds on one part: no workbook part nests its elements more than a few dozen deep or holds
// one markup (a tag with its attributes, a comment) of more than some hundred KB.
inline constexpr int kMaxXmlDepth = 256;
inline constexpr size_t kMaxXmlToken = size_t(4) << 20;
// A reference in text, from its '&' to its ';': the longest name or character number a part
// writes takes a dozen characters.
inline constexpr size_t kMaxXmlReference = 64;

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // The start of an element with its namespace URI (empty for none); by default it calls
    // start(name, attributes), for handlers that need no namespace.
    virtual void startNamespaced(std::string_view uri, std::string_view name, const char** attributes)
    {
        (void)uri;
        start(name, attributes);
    }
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
    // With namespaces false, names arrive as written with any prefix left off ("x:si" as "si"),
    // every URI empty: cheaper, for parts whose element names say enough (the shared strings).
    explicit XmlStream(XmlHandler* handler, bool namespaces = true);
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
    // Scans a piece for the markup it ends in and feeds expat up to that markup's start, keeping
    // the rest for the next piece: expat then sees each markup whole, once. False when expat
    // failed or stopped, or a markup is too long (*error).
    bool feed(const char* data, size_t size, const std::string& name, std::string* error);
    bool parseSpan(const char* data, size_t size, bool final, const std::string& name, std::string* error);

    XML_Parser parser_;
    XmlHandler* handler_;
    char separator_;  // of a name's namespace (or prefix) and local part
    bool stopped_ = false;
    int depth_ = 0;
    // The markup scanner: where the bytes stand, the start of the markup being read, the bytes
    // not yet fed to expat (from offset fed_).
    enum class Scan : char { Content, Open, Bang, Tag, Comment, Instruction, CData, Declaration };
    Scan scan_ = Scan::Content;
    char quote_ = 0;       // in a tag: the quote of the attribute value being read
    int run_ = 0;          // dashes, brackets or '?' just seen; in a declaration its '[' depth
    std::string bang_;     // the characters after "<!" while telling a comment from CDATA
    size_t reference_ = 0;  // in text: the characters read of a reference without its ';', 0 none
    uint64_t markupStart_ = 0;
    uint64_t fed_ = 0;
    std::string pending_;
    std::string failure_;
    int status_ = reader::kNotWorkbook;
};

}  // namespace kopr::sheet
