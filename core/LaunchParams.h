// Launch parameters carried by the executable's file name and by the command line.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace launch {

// Base name of an executable path: after the last "\" (else the last "/", else empty),
// without everything from the last "." on.
std::wstring exeBaseName(const std::wstring& path);

// Splits at every separator; each piece trimmed of blanks at both ends; empty pieces kept.
std::vector<std::wstring> splitTrimmed(const std::wstring& text, wchar_t separator);

struct LaunchName {
    bool valid = false;          // at least 4 "_" pieces
    std::wstring type;           // piece 0, as written
    std::wstring package;        // piece 1 when longer than 5 characters, else empty
    std::wstring openid;         // piece 2
    std::wstring clickId;        // pieces 3 .. last-but-one joined with "_"
};
LaunchName parseLaunchName(const std::wstring& baseName);

// "key=value" pairs separated by "|", after removing one pair of surrounding quotes
// (only from a text longer than 5 characters). Keys are trimmed and lower-cased; a
// later duplicate wins; pieces without "=" or with an empty key are ignored.
std::map<std::wstring, std::wstring> parseCommandLine(const std::wstring& commandLine);

std::wstring toLower(std::wstring text);

}  // namespace launch
