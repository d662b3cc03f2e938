#pragma once
// A pull scanner for the XML that the parts of an .xlsx workbook hold:
// elements, attributes, entity and character references, CDATA sections,
// comments and processing instructions; namespaces are seen by prefix only
// (a prefix must be declared). The text must be UTF-8 of characters XML
// allows. A document type declaration is refused (workbooks carry none), and
// so is nesting deeper than kMaxDepth.
//
// It never recurses: open elements are kept on a bounded stack. It decodes
// references in place in the buffer it is given, so the views it answers are
// valid as long as that buffer lives and stays unchanged by anyone else.
// Text is UTF-8 as in the part (a part in UTF-16 is converted first).
#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace dx::xlsx {

// The bytes are not well-formed XML of the kind the scanner reads.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Equal bytes; inline, for the many short names compared while scanning.
inline bool same(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

class XmlScanner {
public:
    enum class Token : quint8 {
        StartElement, // a self-closing element is followed by its EndElement
        EndElement,
        Text, // character data or a CDATA section, decoded
        End,  // the document is complete
    };
    struct Attribute {
        QByteArrayView prefix; // empty when unprefixed
        QByteArrayView name;   // the local name
        QByteArrayView value;  // decoded and normalised
    };

    // Far deeper than any part a spreadsheet program writes.
    static constexpr int kMaxDepth = 256;

    // Scans `buffer`, decoding it in place.
    explicit XmlScanner(QByteArray& buffer);

    // The next token; throws XmlError on malformed input. After End it keeps answering End.
    Token next();

    // The element of the last StartElement or EndElement.
    QByteArrayView prefix() const { return prefix_; }
    QByteArrayView name() const { return name_; }
    // The text of the last Text token.
    QByteArrayView text() const { return text_; }
    // The attributes of the last StartElement, namespace declarations left out.
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // The value of the first attribute with this local name, whatever its prefix; empty when none.
    QByteArrayView attribute(QByteArrayView localName) const;
    // Open elements, the one just started included and the one just ended not.
    int depth() const { return int(open_.size()); }

    // Skips to the EndElement of the element just started.
    void skipElement();
    // The text inside the element just started, its child elements' text
    // included; stops on that element's EndElement. Pieces are joined in
    // `scratch` when there are more than one.
    QByteArrayView elementText(QByteArray& scratch);

private:
    [[noreturn]] void fail(const char* what) const;
    void skipSpace();
    QByteArrayView scanName();
    void splitName(QByteArrayView qualified);
    Token startTag();
    Token endTag();
    void closeElement();
    void requireDeclared(QByteArrayView prefix) const;

    char* p_;
    char* end_;
    std::vector<QByteArrayView> open_;
    std::vector<Attribute> attributes_;
    // Namespace prefixes in scope, with the depth of the element that declares each.
    struct Declaration {
        QByteArrayView prefix;
        int depth;
    };
    std::vector<Declaration> declared_;
    QByteArrayView prefix_, name_, text_;
    bool pendingEnd_ = false;
    bool sawRoot_ = false;
};

} // namespace dx::xlsx
