// The skin's own small XML reader. The whole document is one buffer that is parsed
// in place: terminators are written over delimiters and decoded entities shift text
// left, so every name and value is a pointer into that buffer and a skin file costs
// only a handful of allocations.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace ui {

class CMarkupDoc;

// A value handle on one element of a document; a handle without a document is
// invalid. Handles stay usable as long as the document is neither reloaded nor
// destroyed.
class CMarkupElement {
public:
    static constexpr int kMaxAttributes = 64;

    CMarkupElement() = default;
    CMarkupElement(const CMarkupDoc* doc, uint32_t index) : m_pDoc(doc), m_iPos(index) {}

    bool IsValid() const { return m_pDoc != nullptr; }

    CMarkupElement GetParent() const;
    CMarkupElement GetChild() const;    // first child
    CMarkupElement GetSibling() const;  // next sibling
    bool HasChildren() const;
    bool HasAttributes() const;

    const wchar_t* GetName() const;  // "" for an invalid handle
    int GetAttributeCount() const;   // at most kMaxAttributes
    const wchar_t* GetAttributeName(int index) const;   // "" outside the range
    const wchar_t* GetAttributeValue(int index) const;  // "" outside the range
    // Case-sensitive lookup; null when absent.
    const wchar_t* GetAttributeValue(const wchar_t* name) const;
    // Copies the value into the buffer (cut to size - 1 characters); true when found.
    bool GetAttributeValue(const wchar_t* name, wchar_t* buffer, SIZE_T size) const;

private:
    const CMarkupDoc* m_pDoc = nullptr;
    uint32_t m_iPos = 0;
};

class CMarkupDoc {
public:
    enum Encoding { kUtf8 = 0, kUnicode = 1, kAnsi = 2 };

    static constexpr int kMaxErrorMessage = 100;  // 99 characters and the terminator
    static constexpr int kMaxErrorLocation = 50;  // 49 characters and the terminator
    // Nesting deeper than this is refused instead of exhausting the stack.
    static constexpr int kMaxDepth = 512;

    CMarkupDoc();
    ~CMarkupDoc();
    CMarkupDoc(const CMarkupDoc&) = delete;
    CMarkupDoc& operator=(const CMarkupDoc&) = delete;

    [[nodiscard]] bool Load(const wchar_t* markup);
    [[nodiscard]] bool LoadFromMem(const BYTE* bytes, DWORD size, int encoding = kUtf8);
    [[nodiscard]] bool LoadFromFile(const wchar_t* name, int encoding = kUtf8);
    void Release();

    bool IsValid() const;
    void SetPreserveWhitespace(bool preserve = true) { m_bPreserveWhitespace = preserve; }

    void GetLastErrorMessage(wchar_t* message, SIZE_T size) const;
    void GetLastErrorLocation(wchar_t* source, SIZE_T size) const;
    const wchar_t* GetLastErrorMessage() const { return m_szErrorMsg; }
    const wchar_t* GetLastErrorLocation() const { return m_szErrorXML; }

    CMarkupElement GetRoot() const;  // the first top-level element

private:
    friend class CMarkupElement;

    struct Element {
        uint32_t iStart;   // element name
        uint32_t iChild;   // first child, 0 = none
        uint32_t iNext;    // next sibling, 0 = none
        uint32_t iParent;
        uint32_t iData;    // text content
        uint32_t iFirstAttr;
        uint32_t nAttrs;
    };
    struct Attribute {
        uint32_t iName;
        uint32_t iValue;
    };

    // Parses a copy of length units of text.
    bool ParseCopy(const wchar_t* text, size_t length);
    bool Parse();
    bool ParseLevel(wchar_t*& text, uint32_t parent, int depth);
    bool ParseAttributes(wchar_t*& text, uint32_t element);
    bool ParseData(wchar_t*& text, wchar_t*& dest, wchar_t end);
    void ParseEntity(wchar_t*& text, wchar_t*& dest);
    uint32_t AppendElement();
    bool Failed(const wchar_t* message, const wchar_t* location);

    wchar_t* m_pstrXML = nullptr;
    std::vector<Element> m_elements;     // record 0 is the document itself
    std::vector<Attribute> m_attributes;
    bool m_bPreserveWhitespace = true;
    wchar_t m_szErrorMsg[kMaxErrorMessage] = {};
    wchar_t m_szErrorXML[kMaxErrorLocation] = {};
};

}  // namespace ui
