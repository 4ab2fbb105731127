// Conversions between the program's UTF-16 texts and UTF-8 or the system code page.
#pragma once

#include <string>

namespace codec {

std::wstring fromUtf8(const std::string& text);
std::string toUtf8(const std::wstring& text);
std::wstring fromAnsi(const std::string& text);  // system code page
std::string toAnsi(const std::wstring& text);

}  // namespace codec
