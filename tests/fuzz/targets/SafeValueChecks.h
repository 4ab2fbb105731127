// What the safe-value checks promise, stated as what a value they accept does where the
// program puts it: a package file's path, the console program's command lines, the
// emulator's "key=value|..." argument, ini lines, URLs. Any text may be checked.
#pragma once

#include <string>

#include "FuzzSupport.h"
#include "core/LaunchParams.h"
#include "core/SafeValues.h"

namespace fuzz {

// Each predicate is tested on its own, so a value accepted by several checks is held to every
// placement it passed; a value accepted by none only has its toFileName result checked.
inline void checkSafeValues(const std::wstring& value) {
    if (safe::isFileName(value)) {
        const std::wstring folder = L"C:\\Games\\ZK";
        // With value "a" the path is C:\Games\ZK\a.apk, which pathComponents splits into "C:",
        // "Games", "ZK" and "a.apk", four parts, so any separator in the value raises the count
        // and fails.
        const std::wstring path = folder + L"\\" + value + L".apk";
        const std::vector<std::wstring> parts = pathComponents(path);
        FUZZ_CHECK(parts.size() == 4 && parts.back() == value + L".apk");
        // "." and ".." give the right part count yet leave the folder, so they are ruled out here
        // along with ':'.
        FUZZ_CHECK(value != L"." && value != L".." && value.find(L':') == std::wstring::npos);
        // installapk, --index, 0, --filename, path, --wait and --hide are seven arguments; the
        // path whole at index 4 means no quote in the value ended the quoting early.
        const std::vector<std::wstring> args =
            splitArguments(L"installapk --index 0 --filename \"" + path + L"\" --wait --hide");
        FUZZ_CHECK(args.size() == 7 && args[4] == path);
    }
    // For any input, toFileName yields either nothing or a name isFileName accepts.
    const std::wstring cleaned = safe::toFileName(value);
    FUZZ_CHECK(cleaned.empty() || safe::isFileName(cleaned));

    if (safe::isAndroidPackage(value)) {
        const std::wstring argument = L"downloadpackage=" + value + L"|package=" + value;
        // The package appears twice in one '|' argument, and exactly two pairs with the second
        // intact means nothing in the value split or changed it.
        const std::vector<std::wstring> pairs = launch::splitTrimmed(argument, L'|');
        FUZZ_CHECK(pairs.size() == 2 && pairs[1] == L"package=" + value);
        // Passed unquoted after the program name, the whole argument must come back as one
        // argument, unchanged.
        const std::vector<std::wstring> args = splitArguments(L"player.exe " + argument);
        FUZZ_CHECK(args.size() == 2 && args[1] == argument);
    }
    if (safe::isResolution(value)) {
        // modify, --index, 0, --resolution and the value are five arguments; the value must be the
        // fifth, unchanged.
        const std::vector<std::wstring> args = splitArguments(L"modify --index 0 --resolution " + value);
        FUZZ_CHECK(args.size() == 5 && args[4] == value);
    }
    if (safe::isLaunchId(value)) {
        // Used as a prefix of a file name in a folder, the value must leave exactly three
        // components.
        const std::vector<std::wstring> parts = pathComponents(L"C:\\zkdownloader\\" + value + L"_bg.jpg");
        FUZZ_CHECK(parts.size() == 3 && parts[2] == value + L"_bg.jpg");
        const std::vector<std::wstring> args = splitArguments(L"x " + value);
        FUZZ_CHECK(args.size() == 2 && args[1] == value);
    }
    // A CR or LF in the value would start a new ini line, so the count must stay at one.
    if (safe::isIniValue(value)) FUZZ_CHECK(lineCount(L"key=" + value) == 1);
    // A URL must pass unquoted on a command line as one argument and also fit on a single line.
    if (safe::isPlainUrl(value)) {
        const std::vector<std::wstring> args = splitArguments(L"x " + value);
        FUZZ_CHECK(args.size() == 2 && args[1] == value);
        FUZZ_CHECK(lineCount(value) == 1);
    }
}

}  // namespace fuzz
