/*
 * Parses a small XML subset in place. The text is copied into one malloc'd buffer, and names,
 * attribute values and element data are decoded and zero-terminated inside it. Elements become
 * records in m_elements, linked by parent, first-child and next-sibling indices, and each
 * element's attributes are a consecutive run in m_attributes. Record 0 stands for the document, so
 * an index of 0 in a link means none. CMarkupElement is a handle of document and record index that
 * reads these arrays, and any parse failure records a message and location and then releases
 * everything.
 */
#include "ui/Markup.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/TextCodec.h"

namespace ui {

namespace {

// Every control character counts as whitespace, not only space, tab and line breaks.
bool IsSpace(wchar_t ch) { return ch >= 1 && ch <= 32; }

// Only ASCII letters, digits, '_' and ':' form names, so a name stops at '-' or '.'.
bool IsNameChar(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') ||
           ch == L'_' || ch == L':';
}

void SkipWhitespace(wchar_t*& text) {
    while (IsSpace(*text)) ++text;
}

void SkipIdentifier(wchar_t*& text) {
    while (IsNameChar(*text)) ++text;
}

void CopyCut(wchar_t* dest, SIZE_T size, const wchar_t* source) {
    if (dest == nullptr || size == 0) return;
    SIZE_T i = 0;
    // Copies at most size-1 characters and always terminates: size 4 and "abcdef" give "abc".
    for (; i + 1 < size && source[i] != 0; ++i) dest[i] = source[i];
    dest[i] = 0;
}

}  // namespace

// ---- CMarkupElement ----

CMarkupElement CMarkupElement::GetParent() const {
    if (!m_pDoc) return {};
    const uint32_t parent = m_pDoc->m_elements[m_iPos].iParent;
    // Record 0 is the document, so the root element answers an empty parent.
    return parent == 0 ? CMarkupElement() : CMarkupElement(m_pDoc, parent);
}

CMarkupElement CMarkupElement::GetChild() const {
    if (!m_pDoc) return {};
    const uint32_t child = m_pDoc->m_elements[m_iPos].iChild;
    return child == 0 ? CMarkupElement() : CMarkupElement(m_pDoc, child);
}

CMarkupElement CMarkupElement::GetSibling() const {
    if (!m_pDoc) return {};
    const uint32_t next = m_pDoc->m_elements[m_iPos].iNext;
    return next == 0 ? CMarkupElement() : CMarkupElement(m_pDoc, next);
}

bool CMarkupElement::HasChildren() const {
    return m_pDoc && m_pDoc->m_elements[m_iPos].iChild != 0;
}

bool CMarkupElement::HasAttributes() const { return GetAttributeCount() > 0; }

const wchar_t* CMarkupElement::GetName() const {
    if (!m_pDoc) return L"";
    return m_pDoc->m_pstrXML + m_pDoc->m_elements[m_iPos].iStart;
}

int CMarkupElement::GetAttributeCount() const {
    if (!m_pDoc) return 0;
    const uint32_t n = m_pDoc->m_elements[m_iPos].nAttrs;
    // Attributes past kMaxAttributes are parsed but cannot be reached through these accessors.
    return n > static_cast<uint32_t>(kMaxAttributes) ? kMaxAttributes : static_cast<int>(n);
}

const wchar_t* CMarkupElement::GetAttributeName(int index) const {
    if (index < 0 || index >= GetAttributeCount()) return L"";
    const auto& a = m_pDoc->m_attributes[m_pDoc->m_elements[m_iPos].iFirstAttr + index];
    return m_pDoc->m_pstrXML + a.iName;
}

const wchar_t* CMarkupElement::GetAttributeValue(int index) const {
    if (index < 0 || index >= GetAttributeCount()) return L"";
    const auto& a = m_pDoc->m_attributes[m_pDoc->m_elements[m_iPos].iFirstAttr + index];
    return m_pDoc->m_pstrXML + a.iValue;
}

// The search is linear and case-sensitive, and the first match wins; it answers nullptr when the
// attribute is absent, unlike the index form, which answers an empty string.
const wchar_t* CMarkupElement::GetAttributeValue(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    const int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (wcscmp(GetAttributeName(i), name) == 0) return GetAttributeValue(i);
    }
    return nullptr;
}

bool CMarkupElement::GetAttributeValue(const wchar_t* name, wchar_t* buffer, SIZE_T size) const {
    const wchar_t* value = GetAttributeValue(name);
    // The buffer is left untouched when the attribute is absent.
    if (value == nullptr) return false;
    CopyCut(buffer, size, value);
    return true;
}

// ---- CMarkupDoc ----

CMarkupDoc::CMarkupDoc() = default;

CMarkupDoc::~CMarkupDoc() { Release(); }

void CMarkupDoc::Release() {
    // free is used because the text is allocated with malloc.
    free(m_pstrXML);
    m_pstrXML = nullptr;
    m_elements.clear();
    m_attributes.clear();
}

bool CMarkupDoc::IsValid() const { return m_pstrXML != nullptr; }

bool CMarkupDoc::Load(const wchar_t* markup) {
    Release();
    // A null markup parses as empty text, which is valid but has no root.
    if (markup == nullptr) markup = L"";
    return ParseCopy(markup, wcslen(markup));
}

bool CMarkupDoc::ParseCopy(const wchar_t* text, size_t length) {
    m_pstrXML = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    if (m_pstrXML == nullptr) return Failed(L"Out of memory", L"");
    // The parse writes zeros and decoded text into this copy and never into the caller's text.
    memcpy(m_pstrXML, text, length * sizeof(wchar_t));
    m_pstrXML[length] = 0;
    return Parse();
}

bool CMarkupDoc::LoadFromMem(const BYTE* bytes, DWORD size, int encoding) {
    Release();
    if (bytes == nullptr) size = 0;
    if (encoding == kUnicode) {
        // UTF-16 is taken only with its byte-order mark, so the byte order is known.
        if (size < 2 || !((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
            return Failed(L"UTF-16 text without a byte-order mark", L"");
        }
        // The mark decides which byte of each unit is the high one: FF FE 41 00 gives one unit
        // 'A', and so does FE FF 00 41.
        const bool bigEndian = bytes[0] == 0xFE;
        // An odd trailing byte is dropped.
        const DWORD units = (size - 2) / 2;
        m_pstrXML = static_cast<wchar_t*>(malloc((static_cast<size_t>(units) + 1) * sizeof(wchar_t)));
        if (m_pstrXML == nullptr) return Failed(L"Out of memory", L"");
        for (DWORD i = 0; i < units; ++i) {
            const BYTE lo = bytes[2 + 2 * i + (bigEndian ? 1 : 0)];
            const BYTE hi = bytes[2 + 2 * i + (bigEndian ? 0 : 1)];
            m_pstrXML[i] = static_cast<wchar_t>(lo | (hi << 8));
        }
        m_pstrXML[units] = 0;
        return Parse();
    }
    const bool ansi = encoding == kAnsi;
    // A UTF-8 byte-order mark is stripped unless the text is taken as ANSI.
    if (!ansi && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        size -= 3;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    const std::wstring wide = ansi ? codec::fromAnsi(text, size) : codec::fromUtf8(text, size);
    // An empty conversion of non-empty bytes is taken as failure.
    if (size != 0 && wide.empty()) return Failed(L"Text conversion failed", L"");
    return ParseCopy(wide.data(), wide.size());
}

void CMarkupDoc::GetLastErrorMessage(wchar_t* message, SIZE_T size) const { CopyCut(message, size, m_szErrorMsg); }

void CMarkupDoc::GetLastErrorLocation(wchar_t* source, SIZE_T size) const { CopyCut(source, size, m_szErrorXML); }

CMarkupElement CMarkupDoc::GetRoot() const {
    // Only the first top-level element is the root; the others are reached through GetSibling.
    if (m_elements.empty() || m_elements[0].iChild == 0) return {};
    return CMarkupElement(this, m_elements[0].iChild);
}

bool CMarkupDoc::Failed(const wchar_t* message, const wchar_t* location) {
    // The location points into m_pstrXML, so it is copied before Release frees that buffer.
    CopyCut(m_szErrorMsg, kMaxErrorMessage, message);
    CopyCut(m_szErrorXML, kMaxErrorLocation, location ? location : L"");
    Release();
    return false;
}

uint32_t CMarkupDoc::AppendElement() {
    if (m_elements.size() == m_elements.capacity()) {
        // Grows by half plus 500 records. Growth moves the records, so callers index m_elements
        // again after each append.
        m_elements.reserve(m_elements.capacity() + m_elements.capacity() / 2 + 500);
    }
    m_elements.push_back(Element{});
    return static_cast<uint32_t>(m_elements.size() - 1);
}

bool CMarkupDoc::Parse() {
    m_szErrorMsg[0] = 0;
    m_szErrorXML[0] = 0;
    m_elements.clear();
    m_attributes.clear();
    AppendElement();  // record 0: the document
    wchar_t* text = m_pstrXML;
    return ParseLevel(text, 0, 0);
}

// Parses sibling elements under one parent. Returns at "</" (the caller checks the
// closing name) or, at the top level, at the end of the text.
bool CMarkupDoc::ParseLevel(wchar_t*& text, uint32_t parent, int depth) {
    // Nesting deeper than kMaxDepth fails, which bounds the recursion.
    if (depth > kMaxDepth) return Failed(L"Elements nested too deeply", text);
    uint32_t previous = 0;
    for (;;) {
        SkipWhitespace(text);
        // Only the top level may end with the text; inside an element the end falls to the
        // start-tag check and fails.
        if (*text == 0 && parent == 0) return true;
        // Character data after a child element, as in <a><b/>x</a>, fails here.
        if (*text != L'<') return Failed(L"Expected start tag", text);
        if (text[1] == L'/') return true;
        ++text;
        SkipWhitespace(text);
        if (*text == L'!' || *text == L'?') {
            // Comments and declarations carry nothing the skin needs.
            const wchar_t close = *text == L'!' ? L'-' : L'?';
            while (*text != 0 && !(text[0] == close && text[1] == L'>')) ++text;
            // A "<!" run ends at the first "->" and a "<?" run at "?>"; without one, the scan
            // stops at the end of the text.
            if (*text != 0) text += 2;
            continue;
        }

        const uint32_t index = AppendElement();
        {
            Element& e = m_elements[index];
            e.iStart = static_cast<uint32_t>(text - m_pstrXML);
            e.iParent = parent;
            e.iFirstAttr = static_cast<uint32_t>(m_attributes.size());
        }
        // The new element is linked from its previous sibling, or becomes the parent's first
        // child.
        if (previous != 0) {
            m_elements[previous].iNext = index;
        } else {
            m_elements[parent].iChild = index;
        }
        previous = index;

        wchar_t* name = text;
        SkipIdentifier(text);
        // The name's end is zeroed only after the tag is read, because it may still be the '>' or
        // '/' tested below.
        wchar_t* nameEnd = text;
        if (*text == 0) return Failed(L"Error parsing element name", text);
        if (!ParseAttributes(text, index)) return false;
        SkipWhitespace(text);
        // In a self-closing tag the '/' becomes the terminator, so the data is empty.
        if (text[0] == L'/' && text[1] == L'>') {
            m_elements[index].iData = static_cast<uint32_t>(text - m_pstrXML);
            *text = 0;
            text += 2;
        } else {
            if (*text != L'>') return Failed(L"Expected start-tag closing", text);
            ++text;
            m_elements[index].iData = static_cast<uint32_t>(text - m_pstrXML);
            wchar_t* dest = text;
            // Data is decoded in place, and dest trails text as entities shrink it.
            ParseData(text, dest, L'<');
            // At the top level, an element still open at the end of the text is accepted.
            if (*text == 0 && parent == 0) {
                *dest = 0;
                *nameEnd = 0;
                return true;
            }
            if (*text != L'<') return Failed(L"Expected end-tag start", text);
            if (text[1] != L'/') {
                // When decoding shrank the data, the data ends here. Otherwise dest is the child's
                // '<', which ParseLevel still needs and which is zeroed only after the children
                // are read.
                if (dest < text) *dest = 0;
                if (!ParseLevel(text, index, depth + 1)) return false;
            }
            // A nested level returns only at "</".
            *dest = 0;
            text += 2;
            SkipWhitespace(text);
            const size_t length = static_cast<size_t>(nameEnd - name);
            // The name is matched by its length and then '>' must follow, so "</ab>" does not
            // close <a>.
            if (wcsncmp(text, name, length) != 0) return Failed(L"Unmatched closing tag", text);
            text += length;
            SkipWhitespace(text);
            if (*text != L'>') return Failed(L"Unmatched closing tag", text);
            ++text;
        }
        *nameEnd = 0;
    }
}

bool CMarkupDoc::ParseAttributes(wchar_t*& text, uint32_t element) {
    SkipWhitespace(text);
    while (*text != 0 && *text != L'>' && *text != L'/') {
        wchar_t* name = text;
        SkipIdentifier(text);
        wchar_t* nameEnd = text;
        SkipWhitespace(text);
        // The name's end may be the '=' itself, so it is zeroed only after this test.
        if (*text != L'=') return Failed(L"Error while parsing attributes", text);
        ++text;
        *nameEnd = 0;
        SkipWhitespace(text);
        // Values take double quotes only.
        if (*text != L'"') return Failed(L"Expected attribute value", text);
        ++text;
        wchar_t* value = text;
        wchar_t* dest = text;
        ParseData(text, dest, L'"');
        if (*text == 0) return Failed(L"Error while parsing attribute string", text);
        // Clear what decoding left behind up to and including the closing quote.
        while (dest <= text) *dest++ = 0;
        ++text;
        // Offsets are stored rather than pointers, both into the same buffer. An element's
        // attributes stay consecutive because all of them are pushed before its children are
        // parsed.
        m_attributes.push_back(Attribute{static_cast<uint32_t>(name - m_pstrXML),
                                         static_cast<uint32_t>(value - m_pstrXML)});
        ++m_elements[element].nAttrs;
        SkipWhitespace(text);
    }
    return true;
}

bool CMarkupDoc::ParseData(wchar_t*& text, wchar_t*& dest, wchar_t end) {
    while (*text != 0 && *text != end) {
        if (*text == L'&') {
            ParseEntity(text, dest);
        } else if (!m_bPreserveWhitespace && *text == L' ') {
            *dest++ = *text++;
            // Outside preserve mode a space swallows the whitespace after it, so "a   b" becomes
            // "a b"; a run that starts with another control character keeps that character.
            SkipWhitespace(text);
        } else {
            *dest++ = *text++;
        }
    }
    return true;
}

void CMarkupDoc::ParseEntity(wchar_t*& text, wchar_t*& dest) {
    static const struct {
        const wchar_t* name;
        size_t length;
        wchar_t ch;
    } kEntities[] = {
        {L"&amp;", 5, L'&'}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'}, {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''},
    };
    // Only these five named entities are decoded; any other '&', numeric references included, is
    // copied as it is.
    for (const auto& entity : kEntities) {
        if (wcsncmp(text, entity.name, entity.length) == 0) {
            *dest++ = entity.ch;
            text += entity.length;
            return;
        }
    }
    *dest++ = *text++;
}

}  // namespace ui
