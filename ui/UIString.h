// The toolkit's wide string and string-keyed table. Names, attribute values and
// paths of the skin are short, so texts up to 63 UTF-16 units live inside the
// object and only longer ones touch the heap.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

class CWideString {
public:
    static constexpr int kInlineUnits = 64;  // 63 characters and the terminator

    CWideString();
    CWideString(wchar_t ch);
    CWideString(const wchar_t* text, int length = -1);  // length -1: up to the terminator
    CWideString(const std::wstring& text);
    CWideString(const CWideString& other);
    CWideString(CWideString&& other) noexcept;
    ~CWideString();

    CWideString& operator=(const CWideString& other);
    CWideString& operator=(CWideString&& other) noexcept;
    CWideString& operator=(const wchar_t* text);
    CWideString& operator=(wchar_t ch);

    void Empty();
    bool IsEmpty() const { return m_pstr[0] == L'\0'; }
    int GetLength() const;
    const wchar_t* GetData() const { return m_pstr; }
    operator const wchar_t*() const { return m_pstr; }
    std::wstring ToStdString() const { return std::wstring(m_pstr); }

    wchar_t GetAt(int index) const;
    wchar_t operator[](int index) const { return GetAt(index); }
    void SetAt(int index, wchar_t ch);  // ignored outside the text

    void Assign(const wchar_t* text, int length = -1);
    void Append(const wchar_t* text, int length = -1);
    void Append(wchar_t ch);
    CWideString& operator+=(const wchar_t* text);
    CWideString& operator+=(const CWideString& text);
    CWideString& operator+=(wchar_t ch);
    CWideString operator+(const wchar_t* text) const;
    CWideString operator+(const CWideString& text) const;

    // Comparisons by UTF-16 code unit; the NoCase form folds ASCII and what
    // CharLowerBuffW folds.
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;
    bool operator==(const wchar_t* text) const { return Compare(text) == 0; }
    bool operator!=(const wchar_t* text) const { return Compare(text) != 0; }
    bool operator==(const CWideString& text) const { return Compare(text.m_pstr) == 0; }
    bool operator!=(const CWideString& text) const { return Compare(text.m_pstr) != 0; }
    bool operator<(const CWideString& text) const { return Compare(text.m_pstr) < 0; }

    void MakeUpper();

    CWideString Left(int length) const;
    CWideString Mid(int start, int length = -1) const;  // length -1: to the end
    CWideString Right(int length) const;

    // Positions are UTF-16 indexes; -1 when absent.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* text, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int Replace(const wchar_t* from, const wchar_t* to);  // returns the number of replacements

    bool StartsWith(const wchar_t* prefix) const;
    bool EndsWith(const wchar_t* suffix) const;

    // printf-style with the MS runtime's wide conventions ("%s" takes a wide string).
    // Returns the length of the result; texts of any length are accepted.
    int Format(const wchar_t* format, ...);
    int FormatV(const wchar_t* format, va_list args);

private:
    // Makes room for length units plus the terminator; false when memory runs out.
    bool reserveFor(int length, bool keep);

    wchar_t* m_pstr;
    wchar_t m_szBuffer[kInlineUnits];
};

CWideString operator+(const wchar_t* left, const CWideString& right);

// A table from text to an untyped pointer. The table owns only its keys; what the
// pointers point to belongs to whoever filled the table. Keys compare exactly
// (case-sensitively). Iteration by index follows insertion order.
class CStringPtrMap {
public:
    CStringPtrMap() = default;
    CStringPtrMap(const CStringPtrMap&) = delete;
    CStringPtrMap& operator=(const CStringPtrMap&) = delete;

    // Adds a new key; false (and nothing changes) when the key is present or empty.
    bool Insert(const wchar_t* key, void* data);
    // Adds or replaces; returns the pointer that was replaced, or null.
    void* Set(const wchar_t* key, void* data);
    void* Find(const wchar_t* key) const;  // null when absent
    bool Remove(const wchar_t* key);
    void RemoveAll();
    int GetSize() const { return static_cast<int>(m_keys.size()); }
    // Key at an insertion-order index, or null outside the table.
    const wchar_t* GetAt(int index) const;
    // Pointer stored at an insertion-order index, or null outside the table.
    void* GetDataAt(int index) const;

private:
    std::vector<std::wstring> m_keys;
    std::unordered_map<std::wstring, void*> m_items;
};

}  // namespace ui
