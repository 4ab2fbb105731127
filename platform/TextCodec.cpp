/*
 * Converts between UTF-16 and either UTF-8 or the system code page, using the two-call pattern of
 * the Windows conversion functions. The first call measures the result, and the second fills a
 * string of exactly that length. Empty input, or a measurement of zero or less, gives an empty
 * string.
 */
#include "platform/TextCodec.h"

#include <windows.h>

namespace codec {
namespace {

std::wstring toWide(UINT codePage, const char* bytes, std::size_t size) {
    if (size == 0) return {};
    // The length is passed explicitly, so no terminator is counted and embedded zeros are
    // converted too. n counts UTF-16 units; for example, the two UTF-8 bytes of "é" give 1.
    const int n = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(size), out.data(), n);
    return out;
}

std::string toNarrow(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    // n counts output bytes; for example, "é" needs 2 bytes in UTF-8.
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring fromUtf8(const std::string& text) { return toWide(CP_UTF8, text.data(), text.size()); }
std::wstring fromUtf8(const char* bytes, std::size_t size) { return toWide(CP_UTF8, bytes, size); }
std::string toUtf8(const std::wstring& text) { return toNarrow(CP_UTF8, text); }
std::wstring fromAnsi(const std::string& text) { return toWide(CP_ACP, text.data(), text.size()); }
std::wstring fromAnsi(const char* bytes, std::size_t size) { return toWide(CP_ACP, bytes, size); }
std::string toAnsi(const std::wstring& text) { return toNarrow(CP_ACP, text); }

}  // namespace codec
