// A lenient parser for UTF-16 XML text. parse() scans the text once and records every
// element's position; navigation and extraction then work on offsets into the kept
// text, so only the values asked for are copied and decoded. It never stops early:
// bad nesting is repaired, the first problem is kept as the result text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class XmlParser {
public:
    enum class NodeKind {
        EndOfDocument,
        StartTag,
        EndTag,
        ProcessingInstruction,
        Comment,
        CData,
        DocType,
        Declaration,
        Whitespace,
        Text,
    };
    struct Node {
        NodeKind kind = NodeKind::EndOfDocument;
        std::size_t start = 0;
        std::size_t length = 0;
        bool bad = false;
        // For a bad node: what was wrong ("Incorrect <what> at offset <errorOffset>", or
        // "<what> at offset <errorOffset> unterminated").
        const wchar_t* what = nullptr;
        bool unterminated = false;
        std::size_t errorOffset = 0;
    };

    XmlParser() = default;

    // Replaces the text and parses it; true when the document is well formed (one root
    // element, nothing left open, no stray or mismatched end tag, no bad node).
    bool parse(const std::wstring& text);
    // The first problem found, empty when none.
    const std::wstring& result() const { return result_; }
    const std::wstring& text() const { return text_; }

    // Moves to the next element at the current level; with a name, to the next one of that
    // tag name. Stays put and returns false when there is none.
    bool nextElement(const std::wstring& name = std::wstring());
    // The current element becomes the parent level, with no current element yet.
    bool enterElement();
    // The parent becomes current again.
    bool leaveElement();
    // Back to the document level.
    void resetPosition();

    std::wstring elementName() const;
    // The raw name of the n-th attribute (from 0) of the current element; empty past the end.
    std::wstring attributeName(int index) const;
    // The decoded value of the first attribute with that name; empty when absent.
    std::wstring attributeValue(const std::wstring& name) const;
    // The decoded text of the current element; empty when it has child elements or is
    // self-closing.
    std::wstring elementText() const;
    // Every attribute of the current element in order: raw name and its own decoded value.
    // One pass, for callers that want them all.
    std::vector<std::pair<std::wstring, std::wstring>> allAttributes() const;

    // Classifies the node at offset, looking no further than end.
    Node scanNode(std::size_t offset, std::size_t end) const;
    // Character and predefined entity references replaced; unknown ones kept.
    static std::wstring decodeEntities(const wchar_t* text, std::size_t length);
    // A wanted name matches a tag name when equal, or when it continues after the tag
    // name's length with one of " =/[]".
    static bool nameMatches(const wchar_t* tagName, std::size_t tagLength, const std::wstring& wanted);

private:
    enum : std::uint8_t { kSelfClosing = 1, kUnended = 2 };
    struct Element {
        std::size_t start = 0;        // offset of its "<"
        std::size_t length = 0;       // up to and including its end tag
        std::size_t startTagLength = 0;
        std::size_t endTagLength = 0;
        std::size_t nameLength = 0;
        std::uint8_t flags = 0;
        std::uint32_t parent = 0;
        std::uint32_t firstChild = 0;
        std::uint32_t lastChild = 0;
        std::uint32_t nextSibling = 0;
        std::uint32_t prevSibling = 0;
    };
    struct Attribute {
        std::size_t nameStart = 0, nameLength = 0;
        std::size_t valueStart = 0, valueLength = 0;
    };

    void buildIndex();
    void setResult(const std::wstring& message);
    static std::wstring nodeError(const Node& node);
    std::size_t nameLengthAt(std::size_t offset, std::size_t end) const;
    std::size_t findText(const wchar_t* what, std::size_t from, std::size_t end) const;
    std::size_t scanStartTag(std::size_t offset, std::size_t end) const;
    std::size_t scanDocType(std::size_t offset, std::size_t end) const;
    void closeUnended(std::vector<std::uint32_t>& open, std::size_t keep);
    // The current element's attributes, parsed once per element.
    const std::vector<Attribute>& currentAttributes() const;
    std::wstring nameOf(const Element& element) const;

    std::wstring text_;
    std::wstring result_;
    std::vector<Element> elements_;  // [0] is the document itself
    bool illFormed_ = false;
    std::uint32_t parent_ = 0;
    std::uint32_t current_ = 0;
    mutable std::uint32_t attributesOf_ = 0;  // element whose attributes attributes_ holds
    mutable std::vector<Attribute> attributes_;
};
