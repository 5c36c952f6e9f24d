/*
 * Wraps an expat parser so that a part can be fed in whatever pieces the zip reader inflates. feed
 * runs a small state machine over each piece and hands expat every byte up to the start of any
 * markup the piece leaves open. It holds that markup in pending_ until a later piece closes it, so
 * expat never sees a partial tag. The expat callbacks set up in the constructor reduce names to
 * their local part (with a URI when namespaces are on), count the depth and forward each event to
 * the XmlHandler, which may call stop or fail. parse drives the zip read, then gives expat the
 * held tail as the final span and decides which recorded error to report.
 */
#include "Xml.h"

#include "SheetCells.h"

#include <algorithm>
#include <cstring>

namespace kopr::sheet {
namespace {

// Expat joins a namespace URI and a local name with this character when namespaces are on, and
// LocalName and Attribute split on it. A name from the plain parser keeps its ':' prefix and has
// no '|', so these helpers return it whole.
constexpr char kSeparator = '|';

}  // namespace

// strrchr takes the last separator, so "urn:a|row" gives "row", and a name with no '|' comes back
// unchanged.
std::string_view LocalName(const char* name)
{
    const char* bar = std::strrchr(name, kSeparator);
    return bar ? std::string_view(bar + 1) : std::string_view(name);
}

// Walks expat's name/value pairs up to the nullptr and returns the first value whose local name
// matches. When uriEnd is given, a name with no URI is skipped, and the URI before the last '|'
// must end with uriEnd. For example, uriEnd "/relationships" matches "urn:a/relationships|id" but
// not a bare "id".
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

// The callbacks find this object through the user-data pointer. With namespaces off, ':' becomes
// the separator, so a prefix such as "x" in "x:si" is cut off the same way a URI would be.
XmlStream::XmlStream(XmlHandler* handler, bool namespaces)
    : parser_(namespaces ? XML_ParserCreateNS("UTF-8", kSeparator) : XML_ParserCreate("UTF-8")),
      handler_(handler), separator_(namespaces ? kSeparator : ':')
{
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            XmlStream* self = static_cast<XmlStream*>(data);
            // Depth is counted before the check, so the element one level past kMaxXmlDepth fails,
            // and the handler is never told of it.
            if (++self->depth_ > kMaxXmlDepth)
                return self->fail("a part nests its elements more than " + std::to_string(kMaxXmlDepth) + " deep");
            const char* bar = std::strrchr(name, self->separator_);
            // Only the namespace-aware parser puts a URI before the separator. With ':' the text
            // before it is a prefix, which is dropped, and the URI is left empty.
            if (bar && self->separator_ == kSeparator)
                self->handler_->startNamespaced(std::string_view(name, size_t(bar - name)), bar + 1, attributes);
            else
                self->handler_->startNamespaced(std::string_view(), bar ? bar + 1 : name, attributes);
        },
        [](void* data, const XML_Char* name) {
            XmlStream* self = static_cast<XmlStream*>(data);
            // Balances the increment in the start callback. End tags report only the local part.
            --self->depth_;
            const char* bar = std::strrchr(name, self->separator_);
            self->handler_->end(bar ? bar + 1 : name);
        });
    // Expat may deliver one run of text in several calls, so handlers receive it in fragments.
    XML_SetCharacterDataHandler(parser_, [](void* self, const XML_Char* s, int length) {
        static_cast<XmlStream*>(self)->handler_->text(s, size_t(length));
    });
    XML_SetStartDoctypeDeclHandler(
        parser_, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            // Any DOCTYPE fails the parse as soon as it starts, before expat can read an internal
            // subset that defines entities.
            static_cast<XmlStream*>(self)->fail("a part holds a document type declaration");
        });
}

XmlStream::~XmlStream()
{
    XML_ParserFree(parser_);
}

// stopped_ also tells parseSpan and parse that a later expat error is this abort and not malformed
// XML. XML_FALSE makes the stop final rather than resumable.
void XmlStream::stop()
{
    if (!stopped_) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

void XmlStream::fail(const std::string& description, int status)
{
    // Only the first failure's description and status are kept, so a fail raised later cannot
    // replace the cause.
    if (failure_.empty()) {
        failure_ = description;
        status_ = status;
    }
    stop();
}

bool XmlStream::parseSpan(const char* data, size_t size, bool final, const std::string& name,
                          std::string* error)
{
    // An OK status still gives false when a handler stopped during this span. An error after a
    // stop is the abort itself, so *error is left untouched and only false is returned.
    if (XML_Parse(parser_, data, int(size), final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
        return !stopped_;
    if (!stopped_)
        *error = "part " + Quoted(name) + " is not well-formed XML ("
                 + XML_ErrorString(XML_GetErrorCode(parser_)) + " at line "
                 + std::to_string(XML_GetCurrentLineNumber(parser_)) + ")";
    return false;
}

// For example, a piece "<a>hi<b x=" ends inside a tag that starts at offset 5. Expat gets "<a>hi",
// pending_ keeps "<b x=" and fed_ becomes 5. The next piece "\"1\">t" has base 10. The quote is
// skipped and the '>' at index 3 sets closed to 4. Expat then gets "<b x=\"1\">" whole, then "t".
bool XmlStream::feed(const char* data, size_t size, const std::string& name, std::string* error)
{
    const uint64_t base = fed_ + pending_.size();  // the offset of data[0] in the part
    size_t closed = scan_ == Scan::Content ? 0 : size;  // where the markup left open before ends
    size_t open = 0;  // in text: the next '<' at or after i (size for none), once known
    bool openKnown = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        switch (scan_) {
        case Scan::Content: {
            if (reference_ > 0) {
                // In a reference: its ';' must come within kMaxXmlReference characters of its
                // '&', since expat holds a reference whole and scans it again for every piece
                // fed. A '<' or '&' before it makes the text malformed, which expat tells.
                const size_t end = i + std::min(kMaxXmlReference - reference_, size - i);
                size_t at = i;
                while (at < end && data[at] != ';' && data[at] != '<' && data[at] != '&')
                    ++at;
                // Neither ';' nor a '<' or '&' came within reach, so the count carries on into the
                // next piece. Only reaching kMaxXmlReference fails. For example, '&' followed by
                // 70 letters: reference_ starts at 1, the next 63 characters bring it to 64, and
                // that is an error.
                if (at == end) {
                    reference_ += end - i;
                    if (reference_ == kMaxXmlReference) {
                        *error = "part " + Quoted(name) + " holds a malformed reference: no ';' within "
                                 + std::to_string(kMaxXmlReference) + " characters of its '&'";
                        return false;
                    }
                    i = size;
                    continue;
                }
                // A '<' or '&' also ends the reference. i stays on that character so the search
                // below takes it up: the '&' as a new reference, the '<' as markup. After a ';'
                // the loop's ++i moves past it.
                reference_ = 0;
                i = at;
                if (data[at] == ';')
                    continue;
            }
            // The next '<' is looked for once, then each '&' before it.
            if (!openKnown || open < i) {
                const void* at = std::memchr(data + i, '<', size - i);
                open = at ? size_t(static_cast<const char*>(at) - data) : size;
                openKnown = true;
            }
            // Only the stretch before the next '<' is searched, so an '&' inside markup is never
            // counted as a reference.
            if (const void* ampersand = std::memchr(data + i, '&', open - i)) {
                i = size_t(static_cast<const char*>(ampersand) - data);
                reference_ = 1;
                continue;
            }
            i = open;
            // With no '<' left, i equals size and the loop ends in Content, so the whole piece is
            // fed.
            if (i == size)
                continue;
            scan_ = Scan::Open;
            // An offset in the whole part, not in the piece, since a markup may run over several
            // pieces.
            markupStart_ = base + i;
            continue;
        }
        case Scan::Open:
            if (c == '!') {
                scan_ = Scan::Bang;
                bang_.clear();
            } else if (c == '?') {
                scan_ = Scan::Instruction;
                run_ = 0;
            } else {
                scan_ = Scan::Tag;
                quote_ = 0;
                // Stepping back lets the Tag loop read c itself, so a '>' or a quote right after
                // '<' is seen.
                --i;  // c is the tag's first character
            }
            break;
        case Scan::Bang:
            bang_ += c;
            if (bang_ == "--") {
                scan_ = Scan::Comment;
                run_ = 0;
            } else if (bang_ == "[CDATA[") {
                scan_ = Scan::CData;
                run_ = 0;
            } else if (std::string_view("--").substr(0, bang_.size()) != bang_
                       && std::string_view("[CDATA[").substr(0, bang_.size()) != bang_) {
                scan_ = Scan::Declaration;
                run_ = 0;
                --i;
            }
            break;
        case Scan::Tag:
            // The bulk of a part's markup: read on to the tag's end, over quoted values.
            for (; i < size; ++i) {
                if (quote_) {
                    const void* close = std::memchr(data + i, quote_, size - i);
                    if (!close) {
                        i = size;
                        break;
                    }
                    i = size_t(static_cast<const char*>(close) - data);
                    quote_ = 0;
                    continue;
                }
                while (i < size && data[i] != '>' && data[i] != '"' && data[i] != '\'')
                    ++i;
                if (i == size)
                    break;
                if (data[i] == '>') {
                    scan_ = Scan::Content;
                    break;
                }
                quote_ = data[i];
            }
            break;
        case Scan::Comment:
            // run_ counts the dashes just before c, so "-->" closes the comment and a lone '>'
            // inside it does not.
            if (c == '>' && run_ >= 2)
                scan_ = Scan::Content;
            run_ = c == '-' ? run_ + 1 : 0;
            break;
        case Scan::Instruction:
            if (c == '>' && run_ > 0)
                scan_ = Scan::Content;
            run_ = c == '?';
            break;
        case Scan::CData:
            // Any run of two or more ']' followed by '>' closes the section, so "]]]>" ends it
            // too.
            if (c == '>' && run_ >= 2)
                scan_ = Scan::Content;
            run_ = c == ']' ? run_ + 1 : 0;
            break;
        case Scan::Declaration:
            // Brackets of an internal subset are counted, so a '>' inside one does not end the
            // declaration.
            if (c == '[')
                ++run_;
            else if (c == ']' && run_ > 0)
                --run_;
            else if (c == '>' && run_ == 0)
                scan_ = Scan::Content;
            break;
        }
        // closed becomes the index just past the byte that ends the markup left open by earlier
        // pieces. It stays at size while that markup runs on.
        if (scan_ == Scan::Content && closed == size)
            closed = i + 1;
    }
    // A markup within one piece is short; a long one is caught at the end of each piece.
    if (scan_ != Scan::Content && base + size - markupStart_ > kMaxXmlToken) {
        *error = "part " + Quoted(name) + " holds a tag or comment longer than " + std::to_string(kMaxXmlToken >> 20)
                 + " MB";
        return false;
    }
    // Feed everything before the markup still open; it waits, whole, for its end.
    const uint64_t cut = scan_ == Scan::Content ? base + size : markupStart_;
    // Nothing is held, so base equals fed_. The first cut - base bytes go to expat, and the open
    // markup, if any, is kept.
    if (pending_.empty()) {
        const size_t now = size_t(cut - base);
        if (now > 0 && !parseSpan(data, now, false, name, error))
            return false;
        pending_.assign(data + now, size - now);
    } else if (cut >= base && closed <= size_t(cut - base)) {
        // The markup kept from before ends in this piece: it goes to expat with the bytes that
        // end it, the rest straight from the piece.
        const size_t now = size_t(cut - base);
        // pending_ now holds the earlier markup whole, together with the bytes that end it.
        pending_.append(data, closed);
        if (!parseSpan(pending_.data(), pending_.size(), false, name, error))
            return false;
        if (now > closed && !parseSpan(data + closed, now - closed, false, name, error))
            return false;
        pending_.assign(data + now, size - now);
    } else {
        // The held markup has not ended in this piece, so the whole piece joins it. Only bytes
        // held before its start, if any, go to expat.
        pending_.append(data, size);
        const size_t now = size_t(cut - fed_);
        if (now > 0) {
            if (!parseSpan(pending_.data(), now, false, name, error))
                return false;
            pending_.erase(0, now);
        }
    }
    // fed_ now marks where pending_ begins in the part, which makes the next base fed_ +
    // pending_.size().
    fed_ = cut;
    return true;
}

bool XmlStream::parse(ZipArchive& zip, const std::string& name, uint64_t limitBytes, std::string* error)
{
    std::string parseError;
    // zip.read stops as soon as feed returns false, and that is no zip error. The results below
    // are ranked: a handler's fail first, then the zip error, then malformed XML or an over-long
    // markup. A handler's stop counts as success.
    const bool read = zip.read(
        name, limitBytes, [&](const char* data, size_t size) { return feed(data, size, name, &parseError); },
        error);
    if (!failure_.empty())
        return (*error = failure_), false;
    if (!read)
        return false;
    if (!parseError.empty())
        return (*error = parseError), false;
    if (stopped_)
        return true;
    // The held tail goes in as the final span, where expat checks that the document is complete. A
    // stop or fail raised during it is ranked as above.
    if (!parseSpan(pending_.data(), pending_.size(), true, name, &parseError)) {
        if (!failure_.empty())
            return (*error = failure_), false;
        if (stopped_)
            return true;
        *error = parseError;
        return false;
    }
    return failure_.empty() || ((*error = failure_), false);
}

}  // namespace kopr::sheet
