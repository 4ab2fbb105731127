// Creating, moving and removing files and folders, and the standard folder paths.
// Stateless, any thread; failures are results plus the log line named below.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace utility {
namespace ufile {

bool isExist(const std::wstring& path);
// Creates the folder and any missing parents; an existing folder is fine. Needs a
// full path.
[[nodiscard]] bool makeDir(const std::wstring& path);
// What every caller of moveFile passes: a finished download replaces an older file of its
// name, and may land on another volume than its partial file.
constexpr DWORD kMoveReplaceAllowCopy = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
[[nodiscard]] bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags);
[[nodiscard]] bool removeFile(const std::wstring& path);
// Copies the file's bytes to a new or emptied file at to, which is written the way File
// writes (no link followed). False with the last error set when it failed.
[[nodiscard]] bool copyFile(const std::wstring& from, const std::wstring& to);
// Names (not paths) of the plain files in folder that match a wildcard pattern such as
// "zkinst_*"; empty when there are none or the folder cannot be read.
std::vector<std::wstring> listFiles(const std::wstring& folder, const std::wstring& pattern);
// Everything up to and including the last separator, after dropping one trailing
// separator: "C:\a\b\" -> "C:\a\"; "" when there is none.
std::wstring getParentDir(const std::wstring& path);
// The folder of the running program, ending with "\".
std::wstring getExeDir();
// The folder of a loaded module (null: the program), ending with "\"; "" on failure.
std::wstring getModuleDir(HMODULE module);
// The user's roaming application-data folder, without a trailing "\"; "" on failure.
std::wstring getAppDataDir();

}  // namespace ufile
}  // namespace utility
