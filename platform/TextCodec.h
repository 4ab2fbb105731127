// Conversions between the program's UTF-16 texts and UTF-8 or the system code page.
#pragma once

#include <cstddef>
#include <string>

namespace codec {

// An empty result for text that cannot be converted.
std::wstring fromUtf8(const std::string& text);
std::wstring fromUtf8(const char* bytes, std::size_t size);
std::string toUtf8(const std::wstring& text);
std::wstring fromAnsi(const std::string& text);  // system code page
std::wstring fromAnsi(const char* bytes, std::size_t size);
std::string toAnsi(const std::wstring& text);

}  // namespace codec
