// The emulator builds the installer can install, keyed by the executable's file name.
#pragma once

#include <string>

namespace EmulatorVariant {

constexpr int kCount = 7;
constexpr int kDefault = 3;          // "zkplayer9"
constexpr int kCompatible32Bit = 4;  // what the 32-bit notice switches to

struct Row {
    const wchar_t* fileNameKey;        // first "_" piece of the executable's name, lower case
    const wchar_t* fixedInstallerPath; // on the maker's CDN
    const wchar_t* propertiesKey;      // member of the variant properties document
};

// The row for an index; indexes outside 1..6 get row 0's fixed installer (and keys).
const Row& row(int index);

// Index whose file-name key equals the (already lower-cased) text, or -1.
int fromFileNameKey(const std::wstring& key);

}  // namespace EmulatorVariant
