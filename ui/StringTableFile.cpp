// Finding and reading the string table's file: beside the executable, else the skin's copy.
#include "ui/StringTable.h"

#include <string>

#include "platform/UFile.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// 1: loaded, 0: the file opened but is unusable, -1: it could not be opened.
int readBesideExecutable(const std::wstring& path, std::string& bytes) {
    // Read-only open that still lets other readers open the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    int result = 0;
    LARGE_INTEGER size{};
    // A failed size query, an empty file or one over kMaxFileBytes counts as opened but unusable
    // (0), not as absent.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
        size.QuadPart <= static_cast<LONGLONG>(StringTable::kMaxFileBytes)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read also leaves the result at 0.
        if (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size())
            result = 1;
    }
    CloseHandle(file);
    return result;
}

}  // namespace

bool LoadStringTable(const wchar_t* fileName) {
    // The executable's folder stands for the folder argument.
    return LoadStringTableFrom(utility::ufile::getExeDir().c_str(), fileName);
}

bool LoadStringTableFrom(const wchar_t* folder, const wchar_t* fileName) {
    if (fileName == nullptr || fileName[0] == L'\0') return false;
    std::string bytes;
    // The folder is joined to the name with no separator added, so it has to end in a backslash
    // already.
    const int local = readBesideExecutable(std::wstring(folder != nullptr ? folder : L"") + fileName, bytes);
    // A file beside the executable that opens but is unusable ends the load; the skin's copy is
    // tried only when no such file could be opened.
    if (local == 0) return false;
    if (local < 0) {
        // The skin's copy must be at least kMinSkinFileBytes (11) bytes long.
        if (!CWindowManagerUI::LoadFileData(fileName, bytes) || bytes.size() < StringTable::kMinSkinFileBytes)
            return false;
    }
    return StringTable::Instance().LoadFromMemory(bytes.data(), bytes.size(), CWindowManagerUI::GetLanguage());
}

}  // namespace ui
