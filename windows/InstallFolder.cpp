#include "windows/InstallFolder.h"

#include <windows.h>

#include <shlwapi.h>

#include <cwctype>

#include "core/ProductConfig.h"
#include "platform/Disk.h"

namespace installfolder {

namespace {

// The emulator's brand folder takes the game folder below it.
constexpr const wchar_t* kBrandFolder = L"fenrova\\";
// Words that show the folder is already one of the emulator's or a game folder.
constexpr const wchar_t* kProductWords[] = {ProductConfig::kProductName, L"Game", L"qmplayer"};
constexpr const wchar_t* kGeneralSubFolder = L"Game";

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// A word at the very start is a drive or a relative name, not a folder of ours.
bool namesProductFolder(const std::wstring& folder) {
    for (const wchar_t* word : kProductWords) {
        if (folder.find(word, 1) != std::wstring::npos) return true;
    }
    return false;
}

}  // namespace

void tidyInstallPath(std::wstring& folder) {
    for (wchar_t& c : folder) {
        if (c == L'/') c = L'\\';
    }
    for (std::size_t at = folder.find(L"\\\\"); at != std::wstring::npos; at = folder.find(L"\\\\", at + 2)) {
        folder.erase(at, 1);
    }
    const std::size_t first = folder.find_first_not_of(L' ');
    if (first != std::wstring::npos) {
        folder = folder.substr(first, folder.find_last_not_of(L' ') - first + 1);
    }
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
}

std::wstring completeInstallPath(const std::wstring& folder, helper::disk::DriveProbe& probe) {
    std::wstring q = folder;
    if (!endsWith(q, L"\\")) q += L'\\';
    if (::PathIsRootW(q.c_str())) {
        q += ProductConfig::kDefaultInstallSubFolder;
    } else if (endsWith(lowered(q), lowered(std::wstring(ProductConfig::kDefaultInstallSubFolder) + L"\\"))) {
        // Already our own folder: on a first run the suggested folder is one, and "好的" in
        // the advice must store the folder it named, not a "Game" folder below it.
    } else if (endsWith(lowered(q), kBrandFolder)) {
        q += ProductConfig::kGameFolderWord;
    } else if (!namesProductFolder(q)) {
        q += kGeneralSubFolder;
    }
    if (helper::disk::isValidPath(q, probe)) tidyInstallPath(q);
    return q;
}

std::wstring driveOf(const std::wstring& folder) {
    std::wstring drive = folder.substr(0, 2);
    if (!drive.empty()) drive[0] = static_cast<wchar_t>(std::towupper(drive[0]));
    return drive;
}

}  // namespace installfolder
