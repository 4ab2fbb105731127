/*
 * Builds an index of the elements in UTF-16 XML text and answers queries against it. scanNode
 * classifies one node at a time: text, whitespace, tag, comment, CDATA, processing instruction or
 * declaration. buildIndex walks those nodes into a flat array of elements linked by index, where 0
 * is the document and also means "none". It keeps a stack of open elements, repairs bad nesting
 * through closeUnended, and keeps only the first problem through setResult. Navigation moves the
 * parent_ and current_ indices. Attributes are parsed on demand and cached per element, and values
 * and text pass through decodeEntities. parse must run before any navigation, and it resets the
 * position.
 */
#include "platform/XmlParser.h"

#include <cwchar>
#include <string_view>
#include <unordered_map>

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool endsName(wchar_t c) {
    // A name stops at a blank or at any markup character, so in "<a/>" the name is "a".
    return isBlank(c) || c == L'<' || c == L'>' || c == L'=' || c == L'\\' || c == L'/' || c == L'?' || c == L'!';
}

// Every character above '`' counts, so lowercase letters and all non-ASCII characters can start a
// name. Digits, '-' and '.' cannot.
bool startsName(wchar_t c) { return (c >= L'A' && c <= L'Z') || c > L'`' || c == L'_' || c == L':'; }

bool isQuote(wchar_t c) { return c == L'"' || c == L'\''; }

bool isDigit(wchar_t c, bool hex) {
    if (c >= L'0' && c <= L'9') return true;
    return hex && ((c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'));
}

// Sentinel for "not found" or "never closed", used by the scanners and by finish in scanNode.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

// ---- node scanner ----

std::size_t XmlParser::findText(const wchar_t* what, std::size_t from, std::size_t end) const {
    // Returns the first offset at or after from where the whole of what fits before end.
    const std::size_t n = std::wcslen(what);
    if (end < n) return kNone;
    const wchar_t* data = text_.data();
    for (std::size_t i = from; i + n <= end; ++i) {
        // Checks the first character before comparing the full string, which skips most positions
        // cheaply.
        if (data[i] == what[0] && std::wmemcmp(data + i, what, n) == 0) return i;
    }
    return kNone;
}

// Counts up to the first name-ending character. For "<a:b x=1>" started at 'a', the result is 3.
std::size_t XmlParser::nameLengthAt(std::size_t offset, std::size_t end) const {
    std::size_t i = offset;
    while (i < end && !endsName(text_[i])) ++i;
    return i - offset;
}

// Returns the offset just past the closing ">", or kNone when the text ends first.
// A quote opens a value only right after "=" (blanks allowed between).
std::size_t XmlParser::scanStartTag(std::size_t offset, std::size_t end) const {
    const wchar_t* data = text_.data();
    bool afterEquals = false;
    // Starts after the "<". In <a t=">"> the quoted ">" is skipped because the quote follows "=".
    // A quote anywhere else is an ordinary character.
    for (std::size_t i = offset + 1; i < end; ++i) {
        const wchar_t c = data[i];
        if (c == L'>') return i + 1;
        if (afterEquals && isQuote(c)) {
            std::size_t close = i + 1;
            while (close < end && data[close] != c) ++close;
            // An unclosed value swallows the rest of the text, so the whole tag is unterminated.
            if (close >= end) return kNone;
            i = close;
            afterEquals = false;
            continue;
        }
        if (c == L'=') {
            afterEquals = true;
        } else if (!isBlank(c)) {
            // Any other non-blank character ends the "after =" state, so in x=a"b the quote is
            // plain text.
            afterEquals = false;
        }
    }
    return kNone;
}

// A document type ends at the first ">" that does not close a nested "<...>" declaration.
std::size_t XmlParser::scanDocType(std::size_t offset, std::size_t end) const {
    int depth = 0;
    // Starts after "<!". For <!DOCTYPE x [<!ENTITY e "v">]>, the inner "<" raises depth to 1 and
    // its ">" lowers it back to 0. The last ">" then ends the doctype.
    for (std::size_t i = offset + 2; i < end; ++i) {
        const wchar_t c = text_[i];
        if (c == L'<') {
            ++depth;
        } else if (c == L'>') {
            if (depth == 0) return i + 1;
            --depth;
        }
    }
    return kNone;
}

XmlParser::Node XmlParser::scanNode(std::size_t offset, std::size_t end) const {
    Node node;
    node.start = offset;
    // The end is clamped to the text, so callers may pass a larger bound.
    if (end > text_.size()) end = text_.size();
    // A node of length 0 and kind EndOfDocument tells callers to stop looping.
    if (offset >= end) return node;
    const wchar_t* data = text_.data();

    auto textRun = [&](std::size_t from) {
        std::size_t i = from;
        while (i < end && data[i] != L'<') ++i;
        return i;
    };
    // With no closing found, the node covers everything up to end and is marked bad and
    // unterminated at its own start.
    auto finish = [&](NodeKind kind, std::size_t stop, const wchar_t* name) {
        node.kind = kind;
        if (stop == kNone) {
            node.length = end - offset;
            node.bad = true;
            node.unterminated = true;
            node.what = name;
            node.errorOffset = offset;
        } else {
            node.length = stop - offset;
        }
        return node;
    };
    auto incorrect = [&](const wchar_t* what, std::size_t at) {
        // Taken as text up to the next "<" so that scanning moves on.
        node.kind = NodeKind::Text;
        // Starts after the "<", so the node always moves at least one character forward, even when
        // the next character is another "<".
        node.length = textRun(offset + 1) - offset;
        node.bad = true;
        node.what = what;
        node.errorOffset = at;
        return node;
    };
    auto after = [&](const wchar_t* what, std::size_t from) {
        std::size_t at = findText(what, from, end);
        // The offset just past the found terminator, or kNone.
        return at == kNone ? kNone : at + std::wcslen(what);
    };

    if (data[offset] != L'<') {
        std::size_t stop = textRun(offset);
        bool blank = true;
        for (std::size_t i = offset; i < stop && blank; ++i) blank = isBlank(data[i]);
        // A run counts as Whitespace only when every character in it is blank.
        node.kind = blank ? NodeKind::Whitespace : NodeKind::Text;
        node.length = stop - offset;
        return node;
    }
    const wchar_t c1 = offset + 1 < end ? data[offset + 1] : L'\0';
    // Only a name-start character right after "<" makes a start tag; "< a>" becomes incorrect
    // text.
    if (offset + 1 < end && startsName(c1)) return finish(NodeKind::StartTag, scanStartTag(offset, end), L"Element tag");
    if (c1 == L'/') {
        std::size_t close = offset + 2;
        while (close < end && data[close] != L'>') ++close;
        // End tags have no quote handling: the first ">" closes them.
        return finish(NodeKind::EndTag, close < end ? close + 1 : kNone, L"Element end tag");
    }
    if (c1 == L'?') return finish(NodeKind::ProcessingInstruction, after(L"?>", offset + 2), L"Processing instruction");
    // Anything else that is not "<!", including a "<" that is the last character, is stray text.
    if (c1 != L'!' || offset + 1 >= end) return incorrect(L"tag name character", offset + 1);

    const wchar_t c2 = offset + 2 < end ? data[offset + 2] : L'\0';
    if (c2 == L'-') {
        if (offset + 3 >= end || data[offset + 3] != L'-') return incorrect(L"comment tag", offset + 3);
        // The search for "-->" starts after the opening "<!--", so "<!-->" does not close itself.
        return finish(NodeKind::Comment, after(L"-->", offset + 4), L"Comment");
    }
    if (c2 == L'[') {
        // Only "<![C" is checked here; the rest of "CDATA[" is not verified.
        if (offset + 3 >= end || data[offset + 3] != L'C') return incorrect(L"tag", offset + 3);
        return finish(NodeKind::CData, after(L"]]>", offset + 4), L"CDATA Section");
    }
    if (c2 == L'D') return finish(NodeKind::DocType, scanDocType(offset, end), L"Doctype");
    // "<!" followed by E, A or N is taken as a declaration that runs to the first ">".
    if (c2 == L'E' || c2 == L'A' || c2 == L'N') {
        std::size_t close = offset + 3;
        while (close < end && data[close] != L'>') ++close;
        return finish(NodeKind::Declaration, close < end ? close + 1 : kNone, L"tag");
    }
    return incorrect(L"! tag", offset + 2);
}

std::wstring XmlParser::nodeError(const Node& node) {
    const std::wstring what = node.what != nullptr ? node.what : L"";
    const std::wstring at = std::to_wstring(node.errorOffset);
    // For example, "Comment at offset 10 unterminated" or "Incorrect comment tag at offset 13".
    if (node.unterminated) return what + L" at offset " + at + L" unterminated";
    return L"Incorrect " + what + L" at offset " + at;
}

// ---- element index ----

void XmlParser::setResult(const std::wstring& message) {
    // Only the first message sticks; later problems are still detected but not reported.
    if (result_.empty()) result_ = message;
}

std::wstring XmlParser::nameOf(const Element& element) const {
    // The name starts right after the "<".
    return text_.substr(element.start + 1, element.nameLength);
}

bool XmlParser::parse(const std::wstring& text) {
    text_ = text;
    result_.clear();
    elements_.clear();
    // The attribute cache is keyed by element index, so it must be reset with the text. Otherwise
    // a stale list could be returned for the same index in a new document.
    attributesOf_ = 0;
    attributes_.clear();
    illFormed_ = false;
    buildIndex();
    resetPosition();
    // Well formed means no bad node and no repaired nesting, at least one element besides the
    // document, and a document-level first element with no sibling. An empty text leaves elements_
    // empty, so the size test fails before any index is read.
    return !illFormed_ && elements_.size() > 1 && elements_[elements_[0].firstChild].nextSibling == 0;
}

// Closes every open element above open[keep] as unended: each one then reaches only to the
// end of its start tag, and its children follow it as siblings. Closing them one by one
// from the innermost outward would move the same children up again at every level; the
// outcome, all of them children of open[keep] in document order, is relinked in one pass.
void XmlParser::closeUnended(std::vector<std::uint32_t>& open, std::size_t keep) {
    const std::uint32_t target = open[keep];
    std::uint32_t last = elements_[target].lastChild;
    for (std::size_t i = keep + 1; i < open.size(); ++i) {
        Element& e = elements_[open[i]];
        e.flags |= kUnended;
        // An unended element keeps only its start tag as its extent and has no end tag.
        e.length = e.startTagLength;
        e.endTagLength = 0;
        last = open[i];
        if (e.firstChild != 0) {
            // An open element is always its parent's last child, so its nextSibling was 0. Its
            // children are spliced in right after it. For T > A > (x, B > y), A is processed
            // first, giving A, x, B; then B's pass appends y. T's children end with A, x, B, y,
            // all with T as parent.
            e.nextSibling = e.firstChild;
            elements_[e.firstChild].prevSibling = open[i];
            for (std::uint32_t child = e.firstChild; child != 0; child = elements_[child].nextSibling) {
                elements_[child].parent = target;
                last = child;
            }
            e.firstChild = e.lastChild = 0;
        }
    }
    // Each unended element is the last child of the one outside it, so the chain runs
    // from the outermost through every child list and ends at the innermost one's tail.
    elements_[target].lastChild = last;
    open.resize(keep + 1);
}

void XmlParser::buildIndex() {
    const std::size_t size = text_.size();
    // An empty text leaves elements_ empty, which nextElement checks for.
    if (size == 0) {
        setResult(L"Empty document");
        return;
    }
    elements_.reserve(size / 64 + 8);
    // Element 0 stands for the document, which spans the whole text; it is the bottom of the open
    // stack.
    elements_.emplace_back();
    elements_[0].length = size;

    std::vector<std::uint32_t> open{0};
    // How many open elements carry each name: an end tag that matches none is found
    // without walking the whole stack.
    std::unordered_map<std::wstring_view, int> openNames;
    const wchar_t* data = text_.data();
    auto viewOf = [&](std::uint32_t index) {
        const Element& e = elements_[index];
        return std::wstring_view(data + e.start + 1, e.nameLength);
    };

    std::size_t offset = 0;
    while (offset < size) {
        const Node node = scanNode(offset, size);
        if (node.length == 0) break;
        offset = node.start + node.length;
        // Bad nodes add nothing to the index, so an unterminated start tag creates no element.
        if (node.bad) {
            illFormed_ = true;
            setResult(nodeError(node));
            continue;
        }
        if (node.kind == NodeKind::StartTag) {
            if (elements_.size() == elements_.capacity()) elements_.reserve(elements_.size() + elements_.size() / 2);
            Element e;
            e.start = node.start;
            e.startTagLength = node.length;
            e.length = node.length;
            e.nameLength = nameLengthAt(node.start + 1, offset);
            const std::size_t close = node.start + node.length - 1;  // its ">"
            // "/>" marks a tag self-closing only when the slash follows the name directly, a blank
            // or a quote. <br/>, <br /> and <a x="1"/> qualify, but in <a x=1/> the slash belongs
            // to the unquoted value.
            if (node.length >= 3 && data[close - 1] == L'/') {
                const std::size_t slash = close - 1;
                const wchar_t before = data[slash - 1];
                if (slash == node.start + 1 + e.nameLength || isBlank(before) || isQuote(before)) e.flags |= kSelfClosing;
            }
            // The new element becomes the last child of the innermost open element.
            const std::uint32_t parent = open.back();
            e.parent = parent;
            const auto index = static_cast<std::uint32_t>(elements_.size());
            Element& p = elements_[parent];
            if (p.lastChild != 0) {
                e.prevSibling = p.lastChild;
                elements_[p.lastChild].nextSibling = index;
            } else {
                p.firstChild = index;
            }
            p.lastChild = index;
            const bool selfClosing = (e.flags & kSelfClosing) != 0;
            elements_.push_back(e);
            // Self-closing elements are never pushed, so no end tag can close them.
            if (!selfClosing) {
                open.push_back(index);
                ++openNames[viewOf(index)];
            }
            continue;
        }
        // Comments, text, CDATA and declarations are not indexed; elementText rescans them when
        // needed.
        if (node.kind != NodeKind::EndTag) continue;

        const std::size_t nameLength = nameLengthAt(node.start + 2, offset);
        const std::wstring_view name(data + node.start + 2, nameLength);
        auto count = openNames.find(name);
        // An end tag whose name is not open is reported and ignored; nothing is closed.
        if (count == openNames.end() || count->second == 0) {
            illFormed_ = true;
            setResult(L"No start tag for end tag '" + std::wstring(name) + L"' at offset " +
                      std::to_wstring(node.start));
            continue;
        }
        // Searches from the innermost element outward. The name count being positive guarantees a
        // match above the document.
        std::size_t match = open.size() - 1;
        while (match > 0 && viewOf(open[match]) != name) --match;
        // For <a><b></a>, b is closed as unended and becomes a's child with only its start tag,
        // and a then ends at "</a>".
        if (match + 1 < open.size()) {
            const Element& inner = elements_[open.back()];
            illFormed_ = true;
            setResult(L"End tag '" + std::wstring(name) + L"' at offset " + std::to_wstring(node.start + 1) +
                      L" does not match start tag '" + nameOf(inner) + L"' at offset " + std::to_wstring(inner.start));
            for (std::size_t i = match + 1; i < open.size(); ++i) --openNames[viewOf(open[i])];
            closeUnended(open, match);
        }
        Element& e = elements_[open.back()];
        // The element's length now runs through the end of its end tag.
        e.length = offset - e.start;
        e.endTagLength = node.length;
        --openNames[viewOf(open.back())];
        open.pop_back();
    }

    // Elements still open at the end are closed as unended under the document. The message names
    // the innermost of them.
    if (open.size() > 1) {
        const Element& inner = elements_[open.back()];
        illFormed_ = true;
        setResult(L"Element '" + nameOf(inner) + L"' at offset " + std::to_wstring(inner.start) + L" not ended");
        closeUnended(open, 0);
    }
    if (elements_.size() <= 1) {
        setResult(L"No root element");
    } else if (elements_[elements_[0].firstChild].nextSibling != 0) {
        setResult(L"Root element has sibling");
    }
}

// ---- navigation ----

void XmlParser::resetPosition() {
    parent_ = 0;
    // current_ 0 means "before the first child of parent_".
    current_ = 0;
}

bool XmlParser::nameMatches(const wchar_t* tagName, std::size_t tagLength, const std::wstring& wanted) {
    if (wanted.size() < tagLength || wanted.compare(0, tagLength, tagName, tagLength) != 0) return false;
    if (wanted.size() == tagLength) return true;
    const wchar_t next = wanted[tagLength];
    // For example, "item[2]" and "item attr" match the tag "item", but "items" does not.
    return next == L' ' || next == L'=' || next == L'/' || next == L'[' || next == L']';
}

bool XmlParser::nextElement(const std::wstring& name) {
    if (elements_.empty()) return false;
    // Starting before the first child reads parent_'s firstChild; otherwise the search continues
    // after the current element.
    std::uint32_t candidate = current_ == 0 ? elements_[parent_].firstChild : elements_[current_].nextSibling;
    if (!name.empty()) {
        while (candidate != 0) {
            const Element& e = elements_[candidate];
            if (nameMatches(text_.data() + e.start + 1, e.nameLength, name)) break;
            candidate = e.nextSibling;
        }
    }
    // On failure current_ is left untouched.
    if (candidate == 0) return false;
    current_ = candidate;
    return true;
}

bool XmlParser::enterElement() {
    // Needs a current element; afterwards nextElement starts at that element's first child.
    if (current_ == 0) return false;
    parent_ = current_;
    current_ = 0;
    return true;
}

bool XmlParser::leaveElement() {
    if (parent_ == 0) return false;
    // The left element becomes current again, so the next nextElement moves to its next sibling.
    current_ = parent_;
    parent_ = elements_[parent_].parent;
    return true;
}

std::wstring XmlParser::elementName() const {
    if (current_ == 0) return std::wstring();
    return nameOf(elements_[current_]);
}

// ---- attributes ----

const std::vector<XmlParser::Attribute>& XmlParser::currentAttributes() const {
    // A const method that fills the mutable cache; asking again for the same element returns the
    // cached list.
    if (attributesOf_ == current_) return attributes_;
    attributesOf_ = current_;
    std::vector<Attribute>& list = attributes_;
    list.clear();
    if (current_ == 0) return list;
    const Element& element = elements_[current_];
    const wchar_t* data = text_.data();
    std::size_t i = element.start + 1 + element.nameLength;
    const std::size_t end = element.start + element.startTagLength - 1;  // its ">"
    auto skipBlanks = [&] {
        while (i < end && isBlank(data[i])) ++i;
    };
    // The value starts after the opening quote and runs to the matching quote. An unclosed quote
    // takes everything up to the ">".
    auto quoted = [&](std::size_t& start, std::size_t& length) {
        const wchar_t quote = data[i];
        start = ++i;
        while (i < end && data[i] != quote) ++i;
        length = i - start;
        if (i < end) ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= end) break;
        const wchar_t c = data[i];
        if (c == L'>' || c == L'/' || c == L'?') break;
        // A stray "=" is skipped so that the loop always moves forward.
        if (c == L'=') {  // a value without a name: skip the "="
            ++i;
            continue;
        }
        Attribute attribute;
        if (isQuote(c)) {
            quoted(attribute.nameStart, attribute.nameLength);
        } else {
            attribute.nameStart = i;
            while (i < end && data[i] != L'=' && data[i] != L'>' && data[i] != L'/' && data[i] != L'?' &&
                   !isBlank(data[i])) {
                ++i;
            }
            attribute.nameLength = i - attribute.nameStart;
        }
        skipBlanks();
        // Without "=", the attribute keeps valueStart and valueLength at 0 and decodes to an empty
        // value.
        if (i < end && data[i] == L'=') {
            ++i;
            skipBlanks();
            if (i < end && isQuote(data[i])) {
                quoted(attribute.valueStart, attribute.valueLength);
            } else {
                attribute.valueStart = i;
                while (i < end && data[i] != L'>' && !isBlank(data[i])) ++i;
                attribute.valueLength = i - attribute.valueStart;
            }
        }
        list.push_back(attribute);
    }
    return list;
}

std::vector<std::pair<std::wstring, std::wstring>> XmlParser::allAttributes() const {
    std::vector<std::pair<std::wstring, std::wstring>> all;
    for (const Attribute& a : currentAttributes()) {
        // One cached parse serves every entry; each value is decoded separately.
        all.emplace_back(text_.substr(a.nameStart, a.nameLength), decodeEntities(text_.data() + a.valueStart, a.valueLength));
    }
    return all;
}

std::wstring XmlParser::attributeName(int index) const {
    if (current_ == 0 || index < 0) return std::wstring();
    const std::vector<Attribute>& list = currentAttributes();
    if (static_cast<std::size_t>(index) >= list.size()) return std::wstring();
    const Attribute& a = list[static_cast<std::size_t>(index)];
    // The name is raw; unlike values, names are not entity-decoded.
    return text_.substr(a.nameStart, a.nameLength);
}

std::wstring XmlParser::attributeValue(const std::wstring& name) const {
    if (current_ == 0) return std::wstring();
    for (const Attribute& a : currentAttributes()) {
        // Uses the same name rule as elements, and the first match wins.
        if (nameMatches(text_.data() + a.nameStart, a.nameLength, name)) {
            return decodeEntities(text_.data() + a.valueStart, a.valueLength);
        }
    }
    return std::wstring();
}

// ---- text ----

std::wstring XmlParser::decodeEntities(const wchar_t* text, std::size_t length) {
    std::wstring out;
    out.reserve(length);
    static const struct {
        const wchar_t* name;
        std::size_t length;
        wchar_t value;
    } kNamed[] = {{L"&lt;", 4, L'<'}, {L"&amp;", 5, L'&'}, {L"&gt;", 4, L'>'}, {L"&apos;", 6, L'\''}, {L"&quot;", 6, L'"'}};
    std::size_t i = 0;
    while (i < length) {
        const wchar_t c = text[i];
        if (c != L'&') {
            out.push_back(c);
            ++i;
            continue;
        }
        // The ";" must sit no further than 8 characters past "&", which allows at most six decimal
        // or five hexadecimal digits. The parsed value therefore always fits in a long.
        if (i + 1 < length && text[i + 1] == L'#') {
            // The ";" must come within the 7 characters after "&#".
            std::size_t semi = i + 2;
            while (semi < length && semi < i + 9 && text[semi] != L';') ++semi;
            if (semi < length && text[semi] == L';') {
                // Only a lowercase "x" marks hex; "&#X41;" is kept as literal text.
                const bool hex = text[i + 2] == L'x';
                const std::size_t digits = i + 2 + (hex ? 1 : 0);
                // "&#;" and "&#x;" have no digits and stay literal.
                bool valid = digits < semi;
                for (std::size_t k = digits; k < semi && valid; ++k) valid = isDigit(text[k], hex);
                if (valid) {
                    const std::wstring number(text + digits, semi - digits);
                    const long value = std::wcstol(number.c_str(), nullptr, hex ? 16 : 10);
                    if (value > 0 && value <= 0xFFFF) {
                        out.push_back(static_cast<wchar_t>(value));
                        i = semi + 1;
                        continue;
                    }
                    // For "&#x1F600;", v = 0xF600, giving 0xD800 + 0x3D = 0xD83D followed by
                    // 0xDC00 + 0x200 = 0xDE00.
                    if (value > 0xFFFF && value <= 0x10FFFF) {  // beyond one UTF-16 unit: a surrogate pair
                        const long v = value - 0x10000;
                        out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
                        out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
                        i = semi + 1;
                        continue;
                    }
                }
            }
            // An invalid, zero or out-of-range reference keeps its "&" and copies the rest
            // character by character.
            out.push_back(c);
            ++i;
            continue;
        }
        bool named = false;
        // Only the five predefined entities are recognised; any other, such as "&nbsp;", passes
        // through unchanged.
        for (const auto& entity : kNamed) {
            if (i + entity.length <= length && std::wmemcmp(text + i, entity.name, entity.length) == 0) {
                out.push_back(entity.value);
                i += entity.length;
                named = true;
                break;
            }
        }
        if (!named) {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::wstring XmlParser::elementText() const {
    if (current_ == 0) return std::wstring();
    const Element& e = elements_[current_];
    if (e.firstChild != 0 || (e.flags & kSelfClosing) != 0) return std::wstring();
    const std::size_t from = e.start + e.startTagLength;
    const std::size_t to = e.start + e.length - e.endTagLength;
    if (to <= from) return std::wstring();
    const wchar_t* data = text_.data();
    // Content with no "<" is decoded in one piece.
    if (std::wmemchr(data + from, L'<', to - from) == nullptr) return decodeEntities(data + from, to - from);

    std::wstring out;
    std::size_t offset = from;
    while (offset < to) {
        // Scanning is bounded by the end tag so that no node runs past it.
        const Node node = scanNode(offset, to);
        if (node.length == 0) break;
        offset = node.start + node.length;
        // Text includes the stray "<" runs that scanNode marks bad, so "a < b" comes out whole.
        // Whitespace-only runs between markup are dropped, and comments and processing
        // instructions are skipped.
        if (node.kind == NodeKind::Text) {
            out += decodeEntities(data + node.start, node.length);
        } else if (node.kind == NodeKind::CData && !node.bad) {
            // Raw content between "<![CDATA[" and "]]>".
            const std::size_t open = text_.compare(node.start, 9, L"<![CDATA[") == 0 ? 9 : 4;
            // The node must be long enough to hold the opening and the "]]>" before any content is
            // copied.
            if (node.length >= open + 3) out.append(data + node.start + open, node.length - open - 3);
        }
    }
    return out;
}
