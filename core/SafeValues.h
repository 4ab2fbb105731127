// Checks for values from the configuration service that end up in a file name or on a
// command line: the service is outside input and must not be able to steer a path out
// of its folder or add arguments to a program the installer starts.
#pragma once

#include <string>

namespace safe {

// A plain file name: not empty, no path separator, drive colon, "..", control or other
// character Windows forbids in names, no trailing dot or blank, not a device name.
bool isFileName(const std::wstring& name);

// The name with every forbidden character replaced by "_", ".." runs collapsed and
// trailing dots and blanks removed; empty when nothing usable is left.
std::wstring toFileName(const std::wstring& name);

// A folder on a local drive by its full path: a drive letter, ":\", then one or more
// folder names (each a plain file name, isFileName), "\" between them and optionally at the
// end. No device ("\\.\", "\\?\") or network ("\\server") path, nothing relative.
bool isLocalFolder(const std::wstring& path);

// Android package grammar: two or more dot-separated segments, each a letter followed
// by letters, digits or "_"; at most 255 characters.
bool isAndroidPackage(const std::wstring& name);

// A screen resolution for the console program: digits and the separators "x", "X",
// "*" and ","; at least one digit; at most 32 characters.
bool isResolution(const std::wstring& text);

// An identifier from the launch name (openid, click id): 1 to 256 ASCII letters, digits,
// "_", "-" or ".". It reaches command lines, URLs and file names unquoted.
bool isLaunchId(const std::wstring& text);

// A value for an ini file: no control character (a line break would add keys or sections).
bool isIniValue(const std::wstring& text);

// An http or https URL with nothing in it that could end an argument or a line (blank,
// quote, control character).
bool isPlainUrl(const std::wstring& text);

}  // namespace safe
