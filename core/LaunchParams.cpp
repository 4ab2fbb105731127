/*
 * Reads launch parameters from two places: the executable's base name, split at "_" into type,
 * package, openid and click id, and a command line of "|"-separated key=value pairs. Both go
 * through splitTrimmed, which keeps empty pieces so that positions in the file name stay fixed,
 * and trim, which strips spaces, tabs, carriage returns and line feeds.
 */
#include "core/LaunchParams.h"

#include <windows.h>

namespace launch {
namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring trim(const std::wstring& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

std::wstring toLower(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::wstring exeBaseName(const std::wstring& path) {
    std::wstring name;
    // A "\" wins over any "/": "C:\dir/sub/x.exe" gives "dir/sub/x".
    std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) slash = path.rfind(L'/');
    if (slash != std::wstring::npos) name = path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

std::vector<std::wstring> splitTrimmed(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    // At least one piece always results: an empty text gives one empty piece, and "a__b" gives
    // "a", "" and "b".
    while (true) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(trim(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start)));
        if (at == std::wstring::npos) break;
        start = at + 1;
    }
    return pieces;
}

LaunchName parseLaunchName(const std::wstring& baseName) {
    LaunchName result;
    const std::vector<std::wstring> pieces = splitTrimmed(baseName, L'_');
    // For "t_com.game.app_u1_77_88_1" the six pieces give type "t", package "com.game.app", openid
    // "u1" and click id "77_88"; with exactly four pieces the click id stays empty.
    if (pieces.size() < 4) return result;
    result.valid = true;
    result.type = pieces[0];
    if (pieces[1].size() > 5) result.package = pieces[1];
    result.openid = pieces[2];
    // The last piece (a build number or a browser's " (1)") is never part of the id.
    for (std::size_t i = 3; i + 1 < pieces.size(); ++i) {
        if (i > 3) result.clickId += L'_';
        result.clickId += pieces[i];
    }
    return result;
}

std::map<std::wstring, std::wstring> parseCommandLine(const std::wstring& commandLine) {
    std::wstring text = commandLine;
    if (text.size() > 5) {
        // Each quote is removed on its own, so a lone leading quote goes even without a closing
        // one.
        if (!text.empty() && text.front() == L'"') text.erase(0, 1);
        if (!text.empty() && text.back() == L'"') text.pop_back();
    }
    std::map<std::wstring, std::wstring> pairs;
    for (const std::wstring& piece : splitTrimmed(text, L'|')) {
        const std::size_t eq = piece.find(L'=');
        if (eq == std::wstring::npos) continue;
        std::wstring key = toLower(trim(piece.substr(0, eq)));
        if (key.empty()) continue;
        pairs[key] = trim(piece.substr(eq + 1));
    }
    return pairs;
}

}  // namespace launch
