// Native stand-ins for the Win32 text functions declared in windows.h here.
#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// UTF-8 to code points the way Windows does it: each maximal ill-formed part becomes U+FFFD.
std::u32string decodeUtf8(const unsigned char* s, std::size_t n) {
    std::u32string out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        // lo and hi bound only the first continuation byte: 0xE0 needs at least 0xA0 to refuse
        // overlong three-byte forms, 0xED at most 0x9F to refuse surrogates, 0xF0 at least 0x90 to
        // refuse overlong four-byte forms, and 0xF4 at most 0x8F to stop at U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // C0, C1, F5 to FF and a stray continuation byte each become one U+FFFD and consume
            // just that byte.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            // Past the end a zero is read instead of s[j], and the j >= n test then fails the
            // sequence.
            const unsigned char b = j < n ? s[j] : 0;
            const unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
            if (j >= n || b < min || b > max) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // On failure j rests on the offending byte, which is not consumed: E2 82 41 gives one
        // U+FFFD for E2 82, then 'A' for 41; a truncated E2 82 at the end gives one U+FFFD.
        i = j;
    }
    return out;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int bytes, LPWSTR out, int units) {
    if (text == nullptr || bytes == 0 || units < 0) return 0;
    // A negative count means NUL-terminated, and the terminator is converted and counted too: "ab"
    // gives n = 3.
    const std::size_t n = bytes < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(bytes);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::vector<wchar_t> wide;
    if (codePage == CP_UTF8) {
        for (char32_t cp : decodeUtf8(s, n)) {
            // Above the BMP a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600, giving
            // 0xD83D then 0xDE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                wide.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                wide.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                wide.push_back(static_cast<wchar_t>(cp));
            }
        }
    } else {
        // Any other code page maps each byte to the unit of the same value, as Latin-1.
        for (std::size_t i = 0; i < n; ++i) wide.push_back(s[i]);
    }
    // A zero output size asks only for the needed count; a buffer too small gets nothing written
    // and 0 back.
    if (units == 0) return static_cast<int>(wide.size());
    if (wide.size() > static_cast<std::size_t>(units)) return 0;
    for (std::size_t i = 0; i < wide.size(); ++i) out[i] = wide[i];
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int units, LPSTR out, int bytes, LPCSTR, LPBOOL) {
    if (text == nullptr || units == 0 || bytes < 0) return 0;
    // As above, a negative count includes the terminator in the conversion and the result.
    const std::size_t n = units < 0 ? std::wcslen(text) + 1 : static_cast<std::size_t>(units);
    std::string narrow;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = static_cast<char32_t>(text[i]);
        if (codePage != CP_UTF8) {
            // Outside UTF-8, units above 0xFF become '?'.
            narrow.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            narrow.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            narrow.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            narrow.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            narrow.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            narrow.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            narrow.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            narrow.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    if (bytes == 0) return static_cast<int>(narrow.size());
    if (narrow.size() > static_cast<std::size_t>(bytes)) return 0;
    // Only the counted bytes are copied; nothing is appended after them.
    narrow.copy(out, narrow.size());
    return static_cast<int>(narrow.size());
}

DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
    // towlower follows the current C locale's LC_CTYPE, so non-ASCII results depend on it.
    for (DWORD i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i])));
    return length;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
    for (DWORD i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[i])));
    return length;
}

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        const wint_t x = std::towlower(static_cast<wint_t>(*a)), y = std::towlower(static_cast<wint_t>(*b));
        // Stops at the first difference or the shared terminator, returning -1, 0 or 1 after
        // lowering both sides.
        if (x != y || x == 0) return x < y ? -1 : (x > y ? 1 : 0);
    }
}

int _vscwprintf(const wchar_t* format, va_list args) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        // Each attempt consumes its va_list, so every retry formats from a fresh copy.
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0) return n;
        // vswprintf reports a too-small buffer with a negative value, so the buffer doubles from
        // 256 units; beyond 1 << 24 units the loop gives up with -1.
        if (buffer.size() > (1u << 24)) return -1;
        buffer.resize(buffer.size() * 2);
    }
}

int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args) {
    // vswprintf returns negative rather than a partial count when the output and its terminator do
    // not fit count.
    return std::vswprintf(buffer, count, format, args);
}
