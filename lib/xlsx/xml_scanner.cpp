/*
 * Splits XML into tokens inside the caller's own buffer: names, attribute values and text are
 * handed out as views into it, and decoding overwrites the bytes it reads. The constructor
 * converts UTF-16 and checks the whole text once, before any token is read. The caller then
 * repeats next(), which passes tags to startTag() and endTag() and leaves the details in the name,
 * attribute and text fields. A stack of open names checks nesting, and the list of declared
 * prefixes shrinks along with it. skipElement() and elementText() loop over next(). Input the
 * scanner refuses ends in an XmlError from fail().
 */
#include "xlsx/xml_scanner.h"

#include <QString>

#include <cstring>

namespace dx::xlsx {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Ends a name: white space, markup, a quote or '='.
bool endsName(char c) {
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '/':
    case '>':
    case '<':
    case '=':
    case '"':
    case '\'':
    case '&': return true;
    default: return false;
    }
}

// The length is compared first, so a literal longer than what is left answers false without
// reading past end. p must not lie beyond end, or the cast to size_t would wrap.
bool startsWith(const char* p, const char* end, const char* literal) {
    const size_t n = std::strlen(literal);
    return size_t(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

// The first occurrence of `literal` in [p, end), or end.
char* find(char* p, char* end, const char* literal) {
    const size_t n = std::strlen(literal);
    while (size_t(end - p) >= n) {
        // The search stops n - 1 bytes before end, so that a hit always leaves n bytes for the
        // memcmp below.
        char* hit = static_cast<char*>(std::memchr(p, literal[0], size_t(end - p) - n + 1));
        if (!hit)
            return end;
        if (std::memcmp(hit, literal, n) == 0)
            return hit;
        p = hit + 1;
    }
    return end;
}

// A character XML allows in a document.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes c as UTF-8 at out; answers the end.
char* putUtf8(char* out, char32_t c) {
    // c must be at most 0x10FFFF. Example: 0x20AC takes the three-byte branch and becomes E2 82
    // AC.
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Decodes [begin, end) in place: references replaced, line ends made "\n"
// and, in an attribute value, white space made spaces. Every reference is at
// least as long as the UTF-8 it stands for, so the text only shrinks.
// Answers the new end, or nullptr for a bad reference.
char* decode(char* begin, char* end, bool attribute) {
    // out never overtakes p, which is what allows reading and writing the same bytes.
    char* out = begin;
    for (char* p = begin; p < end;) {
        const char c = *p;
        if (c == '\r') {
            *out++ = attribute ? ' ' : '\n';
            ++p;
            // A "\r\n" pair counts as one line end, so it yields a single character.
            if (p < end && *p == '\n')
                ++p;
        } else if (attribute && (c == '\t' || c == '\n')) {
            *out++ = ' ';
            ++p;
        } else if (c != '&') {
            *out++ = c;
            ++p;
        } else {
            // The search stays within this run of text or value; a '&' with no ';' after it there
            // is a bad reference.
            char* semi = static_cast<char*>(std::memchr(p, ';', size_t(end - p)));
            if (!semi)
                return nullptr;
            const QByteArrayView ref(p + 1, semi - p - 1);
            if (same(ref, "lt")) {
                *out++ = '<';
            } else if (same(ref, "gt")) {
                *out++ = '>';
            } else if (same(ref, "amp")) {
                *out++ = '&';
            } else if (same(ref, "quot")) {
                *out++ = '"';
            } else if (same(ref, "apos")) {
                *out++ = '\'';
            } else if (ref.size() >= 2 && ref[0] == '#') {
                // Only a lower-case 'x' marks hexadecimal; in "&#X41;" the 'X' is taken as a digit
                // and refused.
                const bool hex = ref[1] == 'x';
                const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
                if (digits.isEmpty())
                    return nullptr;
                char32_t code = 0;
                for (const char d : digits) {
                    int v;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    else
                        return nullptr;
                    code = code * (hex ? 16 : 10) + char32_t(v);
                    // Checked after each digit, so code cannot overflow however many digits
                    // follow: the largest value that passes, times 16 plus 15, still fits in 32
                    // bits.
                    if (code > 0x10FFFF)
                        return nullptr;
                }
                // A reference may not bring in what the raw text may not hold: "&#0;" and
                // surrogates such as "&#xD800;" are refused.
                if (!isXmlChar(code))
                    return nullptr;
                out = putUtf8(out, code);
            } else {
                return nullptr;
            }
            // The replacement is not scanned again, so "&amp;lt;" becomes the text "&lt;".
            // Likewise "&#10;" in an attribute stays a line feed, while a literal one has become a
            // space.
            p = semi + 1;
        }
    }
    return out;
}

// Whether [begin, end) is well-formed UTF-8 of characters XML allows.
bool wellFormedText(const char* p, const char* end) {
    constexpr quint64 kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
    while (p < end) {
        // Eight printable ASCII bytes at a time.
        while (end - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            // The first test finds a byte of 0x80 or more, the second a byte below 0x20, whose
            // subtraction sets its high bit. Tabs and line ends stop the fast loop too; the code
            // below judges that one character and the outer loop then tries eight bytes again.
            if ((w & kHigh) || ((w - kSpace) & ~w & kHigh))
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const auto c = uchar(*p);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        int more;
        char32_t code;
        // C0 and C1 could only begin an overlong form of an ASCII character, so two-byte sequences
        // start at C2.
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, code = c & 0x07;
        else
            return false;
        // The character needs more + 1 bytes; with more = 2 and two bytes left it is cut off.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            const auto next = uchar(p[i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, such as E0 80 80 for 0, and through isXmlChar surrogates (ED A0
        // 80 is 0xD800) and values past the last code point (F4 90 80 80 is 0x110000).
        if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || !isXmlChar(code))
            return false;
        p += more + 1;
    }
    return true;
}

// A byte that may stand in a name: ASCII letters, digits, "_", ":", "-", "."
// and every byte of a non-ASCII character.
bool isNameByte(uchar c) {
    // Bytes from 0x80 up pass without a closer look, since the constructor has already checked
    // that they form whole characters.
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.';
}

// Whether [begin, end) needs decode().
bool needsDecoding(const char* begin, const char* end, bool attribute) {
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (c == '&' || c == '\r' || (attribute && (c == '\t' || c == '\n')))
            return true;
    }
    return false;
}

} // namespace

XmlScanner::XmlScanner(QByteArray& buffer) {
    // Spreadsheet programs write UTF-8; a part in UTF-16 says so by its byte order mark.
    if (buffer.size() >= 2 && ((uchar(buffer[0]) == 0xFF && uchar(buffer[1]) == 0xFE) ||
                               (uchar(buffer[0]) == 0xFE && uchar(buffer[1]) == 0xFF))) {
        const bool little = uchar(buffer[0]) == 0xFF;
        QString text;
        text.reserve((buffer.size() - 2) / 2);
        // Starts behind the byte order mark and takes two bytes per unit. Surrogate pairs are
        // appended as two units and joined by toUtf8().
        for (qsizetype i = 2; i + 1 < buffer.size(); i += 2) {
            const auto lo = uchar(buffer[little ? i : i + 1]), hi = uchar(buffer[little ? i + 1 : i]);
            text += QChar(char16_t(lo | (hi << 8)));
        }
        buffer = text.toUtf8();
    }
    // Taken only now, because the conversion above replaces the buffer. data() also detaches a
    // shared QByteArray, so decoding in place does not alter other copies. The buffer must outlive
    // the scanner and stay unchanged, as the views point into it.
    p_ = buffer.data();
    end_ = p_ + buffer.size();
    if (startsWith(p_, end_, "\xEF\xBB\xBF"))
        p_ += 3;
    if (!wellFormedText(p_, end_))
        fail("not UTF-8 text of XML characters");
    open_.reserve(16);
    attributes_.reserve(16);
}

// Never returns, so callers rely on the condition they tested being settled in the lines after the
// call.
void XmlScanner::fail(const char* what) const { throw XmlError(what); }

void XmlScanner::skipSpace() {
    while (p_ < end_ && isSpace(*p_))
        ++p_;
}

// Runs to the next delimiter, then checks the bytes passed, so "a*b" is refused as a whole and not
// split at the '*'. An empty name fails too, which catches "<" followed by a space or by the end
// of the input.
QByteArrayView XmlScanner::scanName() {
    char* start = p_;
    while (p_ < end_ && !endsName(*p_))
        ++p_;
    if (p_ == start || (*start >= '0' && *start <= '9') || *start == '-' || *start == '.')
        fail("name expected");
    for (const char* c = start; c < p_; ++c) {
        if (!isNameByte(uchar(*c)))
            fail("bad character in a name");
    }
    return QByteArrayView(start, p_ - start);
}

// Sets prefix_ and name_, overwriting what they held; startTag() has to save the element's own
// pair for that reason. The split is at the first colon, and ":a" or "a:" is refused.
void XmlScanner::splitName(QByteArrayView qualified) {
    const auto* hit = static_cast<const char*>(std::memchr(qualified.data(), ':', size_t(qualified.size())));
    const qsizetype colon = hit ? hit - qualified.data() : -1;
    if (colon < 0) {
        prefix_ = {};
        name_ = qualified;
    } else {
        prefix_ = qualified.first(colon);
        name_ = qualified.sliced(colon + 1);
        if (prefix_.isEmpty() || name_.isEmpty())
            fail("bad qualified name");
    }
}

// Compares the local name only, so "id" also finds "r:id"; with both present the first in the tag
// wins. A missing attribute gives a null view, an empty value a view that is empty but not null.
// The attributes are those of the latest start tag, and stay until the next one is read.
QByteArrayView XmlScanner::attribute(QByteArrayView localName) const {
    for (const Attribute& a : attributes_) {
        if (same(a.name, localName))
            return a.value;
    }
    return {};
}

XmlScanner::Token XmlScanner::next() {
    // The second half of a self-closing tag: "<a/>" gave StartElement on the last call and gives
    // EndElement now, with prefix_ and name_ still set from the tag.
    if (pendingEnd_) {
        pendingEnd_ = false;
        closeElement();
        return Token::EndElement;
    }
    for (;;) {
        // Nothing moves on at the end, so further calls answer End again. An empty buffer arrives
        // here at once and fails for want of an element.
        if (p_ >= end_) {
            if (!open_.empty())
                fail("unclosed element");
            if (!sawRoot_)
                fail("no element");
            return Token::End;
        }
        if (*p_ != '<') {
            char* start = p_;
            char* lt = static_cast<char*>(std::memchr(p_, '<', size_t(end_ - p_)));
            p_ = lt ? lt : end_;
            // Between top-level markup only literal white space may stand; it is dropped without a
            // token. The bytes are tested undecoded, so "&#32;" is refused here.
            if (open_.empty()) {
                for (const char* c = start; c < p_; ++c) {
                    if (!isSpace(*c))
                        fail("text outside the document element");
                }
                continue;
            }
            char* textEnd = p_;
            if (needsDecoding(start, p_, false)) {
                textEnd = decode(start, p_, false);
                if (!textEnd)
                    fail("bad reference");
            }
            // A comment, processing instruction or CDATA section inside an element splits its
            // text, so one element may give several Text tokens in a row.
            text_ = QByteArrayView(start, textEnd - start);
            return Token::Text;
        }
        // A lone '<' as the last byte gives '\0' and goes on to startTag(), where scanName()
        // refuses it.
        const char kind = p_ + 1 < end_ ? p_[1] : '\0';
        if (kind == '/')
            return endTag();
        // The XML declaration is passed over here as well; an encoding named in it is not
        // consulted.
        if (kind == '?') {
            char* close = find(p_ + 2, end_, "?>");
            if (close == end_)
                fail("unclosed processing instruction");
            p_ = close + 2;
            continue;
        }
        if (kind != '!')
            return startTag();
        if (startsWith(p_, end_, "<!--")) {
            // The search begins behind the opening dashes, so "<!-->" does not close itself.
            char* close = find(p_ + 4, end_, "-->");
            if (close == end_)
                fail("unclosed comment");
            p_ = close + 3;
            continue;
        }
        // Refusing a DOCTYPE means a document cannot define entities of its own; decode() needs to
        // know just the five predefined names and character references.
        if (!startsWith(p_, end_, "<![CDATA["))
            fail("document type declarations are not read");
        if (open_.empty())
            fail("CDATA outside the document element");
        char* start = p_ + 9;
        char* close = find(start, end_, "]]>");
        if (close == end_)
            fail("unclosed CDATA section");
        p_ = close + 3;
        char* textEnd = close;
        if (std::memchr(start, '\r', size_t(close - start))) {
            // Only line ends are normalised here; '&' stands for itself.
            char* out = start;
            for (char* c = start; c < close; ++c) {
                if (*c == '\r') {
                    *out++ = '\n';
                    if (c + 1 < close && c[1] == '\n')
                        ++c;
                } else {
                    *out++ = *c;
                }
            }
            textEnd = out;
        }
        text_ = QByteArrayView(start, textEnd - start);
        return Token::Text;
    }
}

XmlScanner::Token XmlScanner::startTag() {
    ++p_;
    const QByteArrayView qualified = scanName();
    splitName(qualified);
    // Kept aside because splitName() below reuses both fields for every attribute.
    const QByteArrayView prefix = prefix_, name = name_;
    attributes_.clear();
    for (;;) {
        // Remembers where the white space began: 'a="1"b="2"' is refused for lack of a space,
        // while '>' or '/>' may follow directly.
        const char* before = p_;
        skipSpace();
        if (p_ >= end_)
            fail("unclosed start tag");
        if (*p_ == '>') {
            ++p_;
            break;
        }
        if (*p_ == '/') {
            if (p_ + 1 >= end_ || p_[1] != '>')
                fail("'>' expected");
            p_ += 2;
            // The element is still pushed on open_ below; the next call to next() closes it.
            pendingEnd_ = true;
            break;
        }
        if (p_ == before)
            fail("space expected before an attribute");
        const QByteArrayView attributeName = scanName();
        skipSpace();
        if (p_ >= end_ || *p_ != '=')
            fail("'=' expected");
        ++p_;
        skipSpace();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
            fail("quoted value expected");
        const char quote = *p_++;
        char* start = p_;
        char* close = start;
        bool special = false;
        // The end quote is sought in the raw bytes, before decoding, so "&quot;" cannot end the
        // value. The other kind of quote is ordinary text.
        for (; close < end_ && *close != quote; ++close) {
            const char c = *close;
            if (c == '<')
                fail("'<' in an attribute value");
            special = special || c == '&' || c == '\r' || c == '\t' || c == '\n';
        }
        if (close >= end_)
            fail("unclosed attribute value");
        // Set from the raw end before decoding, since the decoded value may stop short of it.
        p_ = close + 1;
        char* valueEnd = close;
        if (special) {
            valueEnd = decode(start, close, true);
            if (!valueEnd)
                fail("bad reference");
        }
        splitName(attributeName);
        const QByteArrayView value(start, valueEnd - start);
        if (same(prefix_, "xmlns")) {
            if (value.isEmpty())
                fail("empty namespace declaration");
            // The element is not on open_ yet, so its depth is the present size plus one: 1 for
            // the root. The prefix alone is recorded, not the namespace it stands for.
            declared_.push_back({name_, int(open_.size()) + 1});
            continue;
        }
        // A default namespace is passed over and does not show up among the attributes.
        if (prefix_.isEmpty() && same(name_, "xmlns"))
            continue;
        // Prefix and local name must both match, so "id" and "r:id" may stand in one tag.
        for (const Attribute& a : attributes_) {
            if (same(a.prefix, prefix_) && same(a.name, name_))
                fail("attribute given twice");
        }
        attributes_.push_back({prefix_, name_, value});
    }
    // Done after the whole tag is read, because a prefix may be used ahead of its declaration in
    // the same tag, as in '<r:a xmlns:r="u">'.
    requireDeclared(prefix);
    for (const Attribute& a : attributes_)
        requireDeclared(a.prefix);
    if (open_.empty() && sawRoot_)
        fail("a second document element");
    // Tested before the push, so kMaxDepth elements may be open at once and one more is refused.
    if (int(open_.size()) >= kMaxDepth)
        fail("elements nested too deeply");
    sawRoot_ = true;
    // The name is kept with its prefix, so an end tag has to repeat both.
    open_.push_back(qualified);
    prefix_ = prefix;
    name_ = name;
    return Token::StartElement;
}

// No prefix needs no declaration, and "xml" is bound by the XML namespace rules themselves. Any
// declaration still on the list is in scope, because closeElement() removes the others.
void XmlScanner::requireDeclared(QByteArrayView prefix) const {
    if (prefix.isEmpty() || same(prefix, "xml"))
        return;
    for (auto it = declared_.rbegin(); it != declared_.rend(); ++it) {
        if (same(it->prefix, prefix))
            return;
    }
    fail("namespace prefix not declared");
}

// Needs an open element. The name goes first, so that the comparison uses the remaining depth:
// closing the root leaves size 0, and its declarations of depth 1 are dropped.
void XmlScanner::closeElement() {
    open_.pop_back();
    while (!declared_.empty() && declared_.back().depth > int(open_.size()))
        declared_.pop_back();
}

XmlScanner::Token XmlScanner::endTag() {
    p_ += 2;
    const QByteArrayView qualified = scanName();
    skipSpace();
    if (p_ >= end_ || *p_ != '>')
        fail("'>' expected");
    ++p_;
    // The test for an empty stack comes first, as back() on it would be undefined.
    if (open_.empty() || !same(open_.back(), qualified))
        fail("end tag does not match");
    closeElement();
    splitName(qualified);
    return Token::EndElement;
}

// To be called right after a StartElement. It reads on until the depth is one less than at the
// call, so nested elements of the same name do not end it early, and a self-closing element takes
// one call to next().
void XmlScanner::skipElement() {
    const int outer = depth() - 1;
    while (depth() > outer) {
        if (next() == Token::End)
            fail("unclosed element");
    }
}

// To be called right after a StartElement; consumes through the matching end tag. Text of nested
// elements is included: "<a>x<b>y</b></a>" gives "xy". The result points into the buffer, or into
// scratch when several pieces were joined, so scratch must be left alone while the result is in
// use.
QByteArrayView XmlScanner::elementText(QByteArray& scratch) {
    const int outer = depth() - 1;
    QByteArrayView first;
    bool joined = false;
    for (;;) {
        const Token t = next();
        if (t == Token::Text) {
            if (first.isNull() && !joined) {
                first = text_;
            } else {
                // A single piece is returned without copying; the second one moves the first into
                // scratch, and later ones are appended.
                if (!joined) {
                    scratch.clear();
                    scratch.append(first);
                    joined = true;
                }
                scratch.append(text_);
            }
        } else if (t == Token::EndElement && depth() == outer) {
            break;
        } else if (t == Token::End) {
            fail("unclosed element");
        }
    }
    if (joined)
        return QByteArrayView(scratch);
    // An element without text gives an empty view that is not null.
    return first.isNull() ? QByteArrayView("", 0) : first;
}

} // namespace dx::xlsx
