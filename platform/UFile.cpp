/*
 * File helpers for the installer: checking existence, creating folders, moving and deleting
 * through the link-refusing calls of NoFollow.h, copying through File objects, listing plain
 * files, and finding the program's folder, a module's folder and the roaming application data
 * folder. The folder helpers return paths ending in a separator, or an empty string on failure.
 * moveFile and removeFile log a failure and leave its error code in the thread's last error.
 */
#include "platform/UFile.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <iterator>
#include <memory>
#include <vector>

#include "platform/File.h"
#include "platform/Log.h"
#include "platform/NoFollow.h"

namespace utility {
namespace ufile {

bool isExist(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }

bool makeDir(const std::wstring& path) {
    const int result = SHCreateDirectory(nullptr, path.c_str());
    // SHCreateDirectory also creates missing parent folders; a folder that already exists counts
    // as success.
    if (result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS) return true;
    common::writeLog("utility::ufile::makeDir", __LINE__, L"make dir failed! error = %d.", result);
    return false;
}

// Moves and deletes go through a handle that did not follow a link (NoFollow.h): the
// elevated installer moves and deletes in folders the user's programs can change.
bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags) {
    if (moveNoFollow(from, to, flags)) return true;
    // The error is saved before logging and restored afterwards, so the caller's GetLastError
    // reads the move's own error.
    const DWORD error = GetLastError();
    common::writeLog("utility::ufile::moveFile", __LINE__,
                     L"move file from [ %s ] to [ %s ] flag = %d failed! error = %d.", from.c_str(),
                     to.c_str(), static_cast<int>(flags), static_cast<int>(error));
    SetLastError(error);
    return false;
}

bool removeFile(const std::wstring& path) {
    if (deleteNoFollow(path)) return true;
    const DWORD error = GetLastError();
    common::writeLog("utility::ufile::removeFile", __LINE__, L"removeFile file from [ %s ] error = %d.",
                     path.c_str(), static_cast<int>(error));
    SetLastError(error);
    return false;
}

bool copyFile(const std::wstring& from, const std::wstring& to) {
    File source, target;
    // The target is created only after the source has opened, because || stops at the first
    // failure.
    if (!source.openRead(from) || !target.create(to)) return false;
    std::vector<char> buffer(65536);
    // The copy reads 64 KiB chunks until a read returns 0, which ends the loop.
    for (DWORD got = source.read(buffer.data(), static_cast<DWORD>(buffer.size())); got > 0;
         got = source.read(buffer.data(), static_cast<DWORD>(buffer.size()))) {
        if (!target.write(buffer.data(), got)) return false;
    }
    return true;
}

std::vector<std::wstring> listFiles(const std::wstring& folder, const std::wstring& pattern) {
    std::vector<std::wstring> names;
    std::wstring query = folder;
    // A separator is added only when the folder lacks one; an empty folder leaves the pattern
    // relative to the current folder.
    if (!query.empty() && query.back() != L'\\' && query.back() != L'/') query += L'\\';
    query += pattern;
    WIN32_FIND_DATAW found = {};
    HANDLE first = FindFirstFileW(query.c_str(), &found);
    if (first == INVALID_HANDLE_VALUE) return names;
    // FindClose runs on every return path once the search has opened.
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> search(first, &FindClose);
    do {
        // Folders, including "." and "..", and reparse points are skipped, so only plain file
        // names without a folder are collected.
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileW(search.get(), &found));
    return names;
}

std::wstring getParentDir(const std::wstring& path) {
    if (path.size() <= 1) return std::wstring();
    std::wstring p = path;
    if (p.back() == L'\\' || p.back() == L'/') p.pop_back();
    // Backslashes are searched first and a slash only when there is none. For example, "C:\a\b\"
    // loses its trailing separator and gives "C:\a\", while "C:\" becomes "C:" and gives an empty
    // string.
    std::size_t at = p.rfind(L'\\');
    if (at == std::wstring::npos) at = p.rfind(L'/');
    if (at == std::wstring::npos) return std::wstring();
    return p.substr(0, at + 1);
}

std::wstring getExeDir() { return getModuleDir(nullptr); }

std::wstring getModuleDir(HMODULE module) {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
    // A count equal to the buffer size means the path was truncated, so an empty string is
    // returned.
    if (n == 0 || n >= std::size(buffer)) return std::wstring();
    return getParentDir(std::wstring(buffer, n));
}

std::wstring getAppDataDir() {
    wchar_t buffer[MAX_PATH] = {};
    // CSIDL_APPDATA is the roaming application data folder; an empty string is returned when it
    // cannot be found.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return std::wstring();
    return buffer;
}

}  // namespace ufile
}  // namespace utility
