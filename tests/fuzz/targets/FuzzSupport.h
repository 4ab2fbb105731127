// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the program's
// UTF-16 texts, an invariant check that stops the run with a report, and the Windows
// rules by which a started program splits its command line (the oracle for "a value
// cannot add an argument").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A broken invariant is a finding like a crash: report it and stop with the input kept.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace fuzz {

// Little-endian UTF-16 units, as the program holds its texts on Windows (an odd last byte
// is dropped).
inline std::wstring utf16(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

// The arguments a program started with this command line sees (CommandLineToArgvW and the
// C runtime: blanks separate outside quotes; 2n backslashes before a quote are n and the
// quote toggles, 2n+1 are n and a literal quote; other backslashes are literal).
inline std::vector<std::wstring> splitArguments(const std::wstring& line) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= line.size()) break;
        std::wstring arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            if (line[i] == L'\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == L'\\') ++n, ++i;
                if (i < line.size() && line[i] == L'"') {
                    arg.append(n / 2, L'\\');
                    if (n % 2) {
                        arg.push_back(L'"');
                        ++i;
                    }
                } else {
                    arg.append(n, L'\\');
                }
            } else if (line[i] == L'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg.push_back(L'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(line[i++]);
            }
        }
        args.push_back(arg);
    }
    return args;
}

// Path components of a Windows path ("\" and "/" both separate).
inline std::vector<std::wstring> pathComponents(const std::wstring& path) {
    std::vector<std::wstring> parts(1);
    for (wchar_t c : path) {
        if (c == L'\\' || c == L'/') {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

// Lines of an ini file as Windows' profile functions read them (CR, LF or CR LF end one).
inline std::size_t lineCount(const std::wstring& text) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            ++lines;
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        }
    }
    return lines;
}

}  // namespace fuzz
