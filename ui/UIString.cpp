/*
 * Implements a wide string that keeps text shorter than kInlineUnits units in the inline buffer
 * m_szBuffer and points m_pstr at a malloc'd block for longer text, plus a string-keyed pointer
 * table. Growing and shrinking go through reserveFor, which moves text between the inline buffer
 * and the heap and reports allocation failure; Assign and Append then copy the units and write the
 * terminator. Each constructor starts with m_pstr at m_szBuffer, and moves either take over the
 * other object's heap block or copy its inline buffer. The length is not cached: GetLength rescans
 * to the terminator on every call. The table keeps a hash map for lookup and a key vector for
 * insertion order, and both are changed together.
 */
#include "ui/UIString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace ui {

namespace {

// Counts the units to copy. A null pointer gives 0, a negative length means up to the terminator,
// and a nonnegative length stops at the first terminator: L"ab" with length 5 gives 2.
int lengthOf(const wchar_t* text, int length) {
    if (text == nullptr) return 0;
    if (length >= 0) {
        // Never read past a terminator even when the caller over-states the length.
        int n = 0;
        while (n < length && text[n] != L'\0') ++n;
        return n;
    }
    return static_cast<int>(wcslen(text));
}

}  // namespace

CWideString::CWideString() : m_pstr(m_szBuffer) { m_szBuffer[0] = L'\0'; }

// A terminator passed as ch leaves the string empty, because the length is always found by
// scanning.
CWideString::CWideString(wchar_t ch) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = ch;
    m_szBuffer[1] = L'\0';
}

CWideString::CWideString(const wchar_t* text, int length) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = L'\0';
    Assign(text, length);
}

CWideString::CWideString(const std::wstring& text) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = L'\0';
    Assign(text.c_str(), static_cast<int>(text.size()));
}

// The source is read up to its terminator, so the copy gets a heap block only if the text needs
// one.
CWideString::CWideString(const CWideString& other) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = L'\0';
    Assign(other.m_pstr);
}

// A heap block changes owner, and the source is reset to an empty inline string so its destructor
// frees nothing. Inline text is copied as the whole 64-unit buffer, terminator included.
CWideString::CWideString(CWideString&& other) noexcept : m_pstr(m_szBuffer) {
    if (other.m_pstr != other.m_szBuffer) {
        m_pstr = other.m_pstr;
        other.m_pstr = other.m_szBuffer;
        other.m_szBuffer[0] = L'\0';
    } else {
        wmemcpy(m_szBuffer, other.m_szBuffer, kInlineUnits);
    }
}

// Only a heap block is freed; the inline buffer belongs to the object itself.
CWideString::~CWideString() {
    if (m_pstr != m_szBuffer) free(m_pstr);
}

CWideString& CWideString::operator=(const CWideString& other) {
    if (this != &other) Assign(other.m_pstr);
    return *this;
}

// Frees this object's own heap block first, then takes the source exactly as the move constructor
// does.
CWideString& CWideString::operator=(CWideString&& other) noexcept {
    if (this == &other) return *this;
    if (m_pstr != m_szBuffer) free(m_pstr);
    m_pstr = m_szBuffer;
    if (other.m_pstr != other.m_szBuffer) {
        m_pstr = other.m_pstr;
        other.m_pstr = other.m_szBuffer;
        other.m_szBuffer[0] = L'\0';
    } else {
        wmemcpy(m_szBuffer, other.m_szBuffer, kInlineUnits);
    }
    return *this;
}

CWideString& CWideString::operator=(const wchar_t* text) {
    Assign(text);
    return *this;
}

CWideString& CWideString::operator=(wchar_t ch) {
    const wchar_t text[2] = {ch, L'\0'};
    Assign(text);
    return *this;
}

// Returns any heap memory, so an emptied string holds no allocation.
void CWideString::Empty() {
    if (m_pstr != m_szBuffer) free(m_pstr);
    m_pstr = m_szBuffer;
    m_szBuffer[0] = L'\0';
}

// Runs in linear time; loops that call it on each step rescan the text every time.
int CWideString::GetLength() const { return static_cast<int>(wcslen(m_pstr)); }

// An index equal to the length reads the terminator, and any index outside 0..length also yields
// L'\0'.
wchar_t CWideString::GetAt(int index) const {
    if (index < 0 || index > GetLength()) return L'\0';
    return m_pstr[index];
}

// Writing L'\0' here shortens the text, because later length queries stop at the first terminator.
void CWideString::SetAt(int index, wchar_t ch) {
    if (index < 0 || index >= GetLength()) return;
    m_pstr[index] = ch;
}

// Example: from inline, length 100 mallocs 101 units and copies the inline text when keep is set.
// From heap, realloc keeps the old units. From heap with length 40 and keep set, the 40 units are
// copied back inline and the block is freed. When the allocation fails, m_pstr and the text are
// left as they were.
bool CWideString::reserveFor(int length, bool keep) {
    if (length < kInlineUnits) {
        if (m_pstr != m_szBuffer) {
            // Fits inline again: move back so short texts never hold heap memory.
            if (keep) {
                wmemcpy(m_szBuffer, m_pstr, static_cast<size_t>(length));
                m_szBuffer[length] = L'\0';
            }
            free(m_pstr);
            m_pstr = m_szBuffer;
        }
        if (!keep) m_szBuffer[0] = L'\0';
        return true;
    }
    const size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
    if (m_pstr == m_szBuffer) {
        auto* heap = static_cast<wchar_t*>(malloc(bytes));
        if (heap == nullptr) return false;
        if (keep) wcscpy(heap, m_szBuffer); else heap[0] = L'\0';
        m_pstr = heap;
        return true;
    }
    auto* grown = static_cast<wchar_t*>(realloc(m_pstr, bytes));
    if (grown == nullptr) return false;
    m_pstr = grown;
    return true;
}

void CWideString::Assign(const wchar_t* text, int length) {
    const int n = lengthOf(text, length);
    // The source lies inside our own text, and reserveFor could free or move that memory before it
    // is read. An independent copy is built first and moved in, as with s.Assign(s.GetData() + 2).
    if (n > 0 && text >= m_pstr && text <= m_pstr + GetLength()) {
        // Assigning a piece of ourselves: copy first.
        CWideString copy(text, n);
        *this = std::move(copy);
        return;
    }
    // reserveFor is called without keep, so the old text need not survive; the new units overwrite
    // it.
    if (!reserveFor(n, false)) {
        Empty();  // out of memory: stay empty rather than half-written
        return;
    }
    if (n > 0) wmemcpy(m_pstr, text, static_cast<size_t>(n));
    m_pstr[n] = L'\0';
}

void CWideString::Append(const wchar_t* text, int length) {
    const int add = lengthOf(text, length);
    if (add == 0) return;
    const int old = GetLength();
    // Same aliasing guard as Assign. The copy owns separate memory, so the recursive call takes
    // the normal path.
    if (text >= m_pstr && text <= m_pstr + old) {
        CWideString copy(text, add);
        Append(copy.m_pstr, add);
        return;
    }
    const int total = old + add;
    // keep preserves the existing units across the move to a larger block, so only the tail is
    // written.
    if (!reserveFor(total, true)) return;  // out of memory: text unchanged
    wmemcpy(m_pstr + old, text, static_cast<size_t>(add));
    m_pstr[total] = L'\0';
}

void CWideString::Append(wchar_t ch) {
    const wchar_t text[2] = {ch, L'\0'};
    Append(text, 1);
}

CWideString& CWideString::operator+=(const wchar_t* text) { Append(text); return *this; }
CWideString& CWideString::operator+=(const CWideString& text) { Append(text.m_pstr); return *this; }
CWideString& CWideString::operator+=(wchar_t ch) { Append(ch); return *this; }

CWideString CWideString::operator+(const wchar_t* text) const {
    CWideString result(*this);
    result.Append(text);
    return result;
}

CWideString CWideString::operator+(const CWideString& text) const { return *this + text.m_pstr; }

// Lets a plain wide string appear on the left of +, as in L"x" + s.
CWideString operator+(const wchar_t* left, const CWideString& right) {
    CWideString result(left);
    result.Append(right.GetData());
    return result;
}

// A null argument compares as the empty string, so an empty CWideString equals nullptr.
int CWideString::Compare(const wchar_t* text) const { return wcscmp(m_pstr, text != nullptr ? text : L""); }

int CWideString::CompareNoCase(const wchar_t* text) const {
    return _wcsicmp(m_pstr, text != nullptr ? text : L"");
}

// Converts in place over the current length only; the terminator is not passed.
void CWideString::MakeUpper() { CharUpperBuffW(m_pstr, static_cast<DWORD>(GetLength())); }

// The count is clamped to 0..length: Left(-3) is empty and Left(100) on "abc" is "abc".
CWideString CWideString::Left(int length) const {
    const int n = GetLength();
    length = std::max(0, std::min(length, n));
    return CWideString(m_pstr, length);
}

// For "abcdef", Mid(2, 10) clamps the length to 4 and gives "cdef"; a start at or past the end
// gives an empty string.
CWideString CWideString::Mid(int start, int length) const {
    const int n = GetLength();
    if (start < 0) start = 0;
    if (start >= n) return CWideString();
    if (length < 0 || length > n - start) length = n - start;
    return CWideString(m_pstr + start, length);
}

// Takes the last units: Right(2) on "abcdef" starts at 6 - 2 = 4 and gives "ef".
CWideString CWideString::Right(int length) const {
    const int n = GetLength();
    length = std::max(0, std::min(length, n));
    return CWideString(m_pstr + n - length, length);
}

int CWideString::Find(wchar_t ch, int start) const {
    const int n = GetLength();
    if (start < 0 || start >= n) return -1;
    const wchar_t* hit = wcschr(m_pstr + start, ch);
    // wcschr would find the terminator for ch == L'\0', so that case is turned into -1.
    return hit == nullptr || ch == L'\0' ? -1 : static_cast<int>(hit - m_pstr);
}

int CWideString::Find(const wchar_t* text, int start) const {
    const int n = GetLength();
    // A start equal to the length is allowed, so a search from the very end can still match an
    // empty needle.
    if (text == nullptr || start < 0 || start > n) return -1;
    const wchar_t* hit = wcsstr(m_pstr + start, text);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_pstr);
}

int CWideString::ReverseFind(wchar_t ch) const {
    if (ch == L'\0') return -1;
    const wchar_t* hit = wcsrchr(m_pstr, ch);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_pstr);
}

// Builds the result in a separate string and scans left to right without overlap. "a.b.c" with "."
// to "--" finds hits at 1 and 3, copies "a", "--", "b", "--" and then the tail "c", and returns 2.
int CWideString::Replace(const wchar_t* from, const wchar_t* to) {
    if (from == nullptr || from[0] == L'\0') return 0;
    if (to == nullptr) to = L"";
    const int fromLen = static_cast<int>(wcslen(from));
    CWideString result;
    int count = 0;
    int pos = 0;
    for (int hit = Find(from, 0); hit >= 0; hit = Find(from, pos)) {
        result.Append(m_pstr + pos, hit - pos);
        result.Append(to);
        pos = hit + fromLen;
        ++count;
    }
    // With no hit, the original text stays as it is and no copy is moved in.
    if (count == 0) return 0;
    result.Append(m_pstr + pos);
    *this = std::move(result);
    return count;
}

bool CWideString::StartsWith(const wchar_t* prefix) const {
    if (prefix == nullptr) return true;
    // Compares only the prefix's units, so an empty prefix always matches.
    return wcsncmp(m_pstr, prefix, wcslen(prefix)) == 0;
}

bool CWideString::EndsWith(const wchar_t* suffix) const {
    if (suffix == nullptr) return true;
    const size_t n = static_cast<size_t>(GetLength());
    const size_t s = wcslen(suffix);
    // For "file.xml" with ".xml": n = 8 and s = 4, so the comparison starts at index 4. A suffix
    // longer than the text fails the s <= n test before any pointer is formed.
    return s <= n && wcscmp(m_pstr + n - s, suffix) == 0;
}

int CWideString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = FormatV(format, args);
    va_end(args);
    return n;
}

int CWideString::FormatV(const wchar_t* format, va_list args) {
    if (format == nullptr) { Empty(); return 0; }
    va_list probe;
    va_copy(probe, args);
    // The size is measured on a copy of the list, because a va_list can be consumed only once and
    // the real formatting pass below still needs it.
    const int needed = _vscwprintf(format, probe);
    va_end(probe);
    // A negative count from a format error and an empty result both leave the string empty.
    if (needed <= 0) { Empty(); return 0; }
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1);
    // The buffer holds needed + 1 units, so the whole result fits with its terminator; the next
    // line writes the terminator explicitly.
    _vsnwprintf(buffer.data(), buffer.size(), format, args);
    buffer[static_cast<size_t>(needed)] = L'\0';
    Assign(buffer.data(), needed);
    return GetLength();
}

// ---- CStringPtrMap ----

bool CStringPtrMap::Insert(const wchar_t* key, void* data) {
    // Null and empty keys are rejected. A duplicate key keeps its old pointer and its place in the
    // order.
    if (key == nullptr || key[0] == L'\0') return false;
    auto [it, added] = m_items.emplace(key, data);
    if (!added) return false;
    // The order vector gets its own copy of the key only after the map has accepted it.
    m_keys.emplace_back(it->first);
    return true;
}

// A new key goes through Insert so it is also appended to the order; a key already present keeps
// its index and only its pointer changes.
void* CStringPtrMap::Set(const wchar_t* key, void* data) {
    if (key == nullptr || key[0] == L'\0') return nullptr;
    auto it = m_items.find(key);
    if (it == m_items.end()) {
        Insert(key, data);
        return nullptr;
    }
    void* old = it->second;
    it->second = data;
    return old;
}

void* CStringPtrMap::Find(const wchar_t* key) const {
    if (key == nullptr) return nullptr;
    auto it = m_items.find(key);
    return it == m_items.end() ? nullptr : it->second;
}

bool CStringPtrMap::Remove(const wchar_t* key) {
    if (key == nullptr) return false;
    auto it = m_items.find(key);
    if (it == m_items.end()) return false;
    // A linear search over the order vector; each later key's index drops by one.
    m_keys.erase(std::find(m_keys.begin(), m_keys.end(), it->first));
    m_items.erase(it);
    return true;
}

void CStringPtrMap::RemoveAll() {
    m_keys.clear();
    m_items.clear();
}

const wchar_t* CStringPtrMap::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) return nullptr;
    return m_keys[static_cast<size_t>(index)].c_str();
}

// Resolves the index to a key first, then looks up its pointer in the hash map.
void* CStringPtrMap::GetDataAt(int index) const {
    const wchar_t* key = GetAt(index);
    return key == nullptr ? nullptr : Find(key);
}

}  // namespace ui
