// The executable's own file name and command line: anyone who hands the user a renamed
// installer or a shortcut controls both. Input: UTF-16LE units, the path up to the first
// U+0000, the command line after it.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "SafeValueChecks.h"
#include "core/EmulatorVariant.h"
#include "core/LaunchParams.h"

namespace {

// True when no space, tab, CR or LF sits at either end; the empty string counts as trimmed.
bool isTrimmed(const std::wstring& text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring input = fuzz::utf16(data, size);
    // utf16 drops an odd last byte; with no U+0000 in the input, all of it is the path and the
    // command line stays empty.
    const std::size_t cut = input.find(L'\0');
    const std::wstring path = input.substr(0, cut);
    const std::wstring commandLine = cut == std::wstring::npos ? std::wstring() : input.substr(cut + 1);

    const std::wstring base = launch::exeBaseName(path);
    // Whatever path is given, no folder part survives in the base name.
    FUZZ_CHECK(base.find(L'\\') == std::wstring::npos);
    const launch::LaunchName name = launch::parseLaunchName(base);
    // Validity must match the part count exactly, e.g. a_b_c_d gives four parts and is valid,
    // a_b_c gives three and is not.
    FUZZ_CHECK(name.valid == (launch::splitTrimmed(base, L'_').size() >= 4));
    if (name.valid) {
        FUZZ_CHECK(name.type.find(L'_') == std::wstring::npos && name.openid.find(L'_') == std::wstring::npos);
        FUZZ_CHECK(name.package.empty() || name.package.size() > 5);
        FUZZ_CHECK(isTrimmed(name.type) && isTrimmed(name.package) && isTrimmed(name.openid));
        // An unknown type gives -1, and row(-1) is still called, so row has to cope with it.
        const int variant = EmulatorVariant::fromFileNameKey(launch::toLower(name.type));
        FUZZ_CHECK(variant >= -1 && variant < EmulatorVariant::kCount);
        (void)EmulatorVariant::row(variant);
        fuzz::checkSafeValues(name.package);
        fuzz::checkSafeValues(name.openid);
        fuzz::checkSafeValues(name.clickId);
    }

    // Keys and values come from a '|'-separated command line, so neither may keep a separator or
    // outer blank, and each value then faces the same safe-value checks as the launch name parts.
    for (const auto& [key, value] : launch::parseCommandLine(commandLine)) {
        FUZZ_CHECK(!key.empty() && key.find(L'|') == std::wstring::npos && key.find(L'=') == std::wstring::npos);
        FUZZ_CHECK(launch::toLower(key) == key && isTrimmed(key) && isTrimmed(value));
        FUZZ_CHECK(value.find(L'|') == std::wstring::npos);
        fuzz::checkSafeValues(value);
    }
    return 0;
}
