/*
 * Whitelists and limits for outside text headed for file names, folders, command lines and ini
 * files. isFileName is the base: isLocalFolder applies it to each folder name, and toFileName
 * repairs a name and keeps it only when isFileName then agrees.
 */
#include "core/SafeValues.h"

#include <cwctype>

namespace safe {
namespace {

constexpr std::size_t kLongestName = 200;

// Characters below 32 plus those Windows refuses in names; isFileName rejects them and toFileName
// turns them into "_".
bool forbiddenInName(wchar_t c) {
    return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' || c == L'\\' || c == L'|' ||
           c == L'?' || c == L'*';
}

// Only the part before the first dot counts, with trailing blanks dropped and case ignored:
// "con.txt" and "Com3 .log" are device names, "COM0" and "CONSOLE" are not.
bool isDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool isAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

bool isFileName(const std::wstring& name) {
    if (name.empty() || name.size() > kLongestName) return false;
    for (wchar_t c : name) {
        if (forbiddenInName(c)) return false;
    }
    if (name.find(L"..") != std::wstring::npos) return false;
    if (name.back() == L'.' || name.back() == L' ' || name.front() == L' ') return false;
    return !isDeviceName(name);
}

std::wstring toFileName(const std::wstring& name) {
    std::wstring out;
    for (wchar_t c : name) {
        const wchar_t kept = forbiddenInName(c) ? L'_' : c;
        // A dot right after a dot is dropped, so "a...b" becomes "a.b".
        if (kept == L'.' && !out.empty() && out.back() == L'.') continue;
        out.push_back(kept);
    }
    while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
    while (!out.empty() && (out.front() == L' ' || out.front() == L'.')) out.erase(out.begin());
    // The cut comes after the trimming, so a cut name that ends in a dot or blank fails isFileName
    // below and the result is empty.
    if (out.size() > kLongestName) out.resize(kLongestName);
    if (!isFileName(out)) return {};
    // A name of nothing but replacements says nothing.
    if (out.find_first_not_of(L"_") == std::wstring::npos) return {};
    return out;
}

bool isLocalFolder(const std::wstring& path) {
    // The first three characters must be a letter, a colon and a backslash, which rules out UNC
    // and relative paths; "C:\" alone is too short.
    if (path.size() < 4 || !isAsciiLetter(path[0]) || path[1] != L':' || path[2] != L'\\') return false;
    int names = 0;
    std::size_t from = 3;
    while (from < path.size()) {
        // "C:\a\b\" passes, because the loop ends at the trailing separator; "C:\a\\b" fails on
        // its empty name.
        std::size_t end = path.find(L'\\', from);
        if (end == std::wstring::npos) end = path.size();
        if (!isFileName(path.substr(from, end - from))) return false;
        ++names;
        from = end + 1;
    }
    return names > 0;
}

bool isAndroidPackage(const std::wstring& name) {
    if (name.empty() || name.size() > 255) return false;
    int segments = 0;
    bool segmentStart = true;
    for (wchar_t c : name) {
        // Each segment opens with a letter: "com.x1" passes, while "com." fails at the end and
        // "com..x" or "com.1x" fail on the character after a dot.
        if (segmentStart) {
            if (!isAsciiLetter(c)) return false;
            segmentStart = false;
            ++segments;
        } else if (c == L'.') {
            segmentStart = true;
        } else if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != L'_') {
            return false;
        }
    }
    return !segmentStart && segments >= 2;
}

bool isResolution(const std::wstring& text) {
    if (text.empty() || text.size() > 32) return false;
    bool digit = false;
    for (wchar_t c : text) {
        if (isAsciiDigit(c)) {
            digit = true;
        } else if (c != L'x' && c != L'X' && c != L'*' && c != L',') {
            return false;
        }
    }
    // Separators alone, as "x", are refused; their order is not checked.
    return digit;
}

bool isLaunchId(const std::wstring& text) {
    if (text.empty() || text.size() > 256) return false;
    for (wchar_t c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != L'_' && c != L'-' && c != L'.') return false;
    }
    return true;
}

bool isIniValue(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c < 32 || c == 127) return false;
    }
    return true;
}

bool isPlainUrl(const std::wstring& text) {
    if (text.compare(0, 7, L"http://") != 0 && text.compare(0, 8, L"https://") != 0) return false;
    for (wchar_t c : text) {
        if (c <= 32 || c == 127 || c == L'"') return false;
    }
    return true;
}

}  // namespace safe
