// Writing, moving and deleting files in folders that any process of the user can change
// (its roaming application data, the install folder) from the elevated installer. A link
// planted there (a junction, a symbolic link, a mount point) would turn such a write into
// one anywhere on the machine. So the file is opened without following a link at its end,
// a file that is itself a link is refused, and the opened file must be where it was meant
// to be: a link on the way to it shows as another final path.
#pragma once

#include <windows.h>

#include <string>

namespace utility {
namespace ufile {

enum class Opened {
    Meant,      // the file at the path, reached without a link
    Link,       // the file is a reparse point
    Elsewhere,  // the system names the opened file by another path: a link on the way
};

// The judgement from what the system reports of an open file: its attributes and its
// final path (GetFinalPathNameByHandleW, "\\?\" form or plain) against the full path meant.
// Case and the "\\?\" prefix do not count.
Opened judgeOpened(DWORD attributes, const std::wstring& finalPath, const std::wstring& meant);

// The same for an open handle and the path it was opened by.
Opened judgeHandle(HANDLE file, const std::wstring& path);

// CreateFileW that refuses links: opened with FILE_FLAG_OPEN_REPARSE_POINT and judged; a
// handle that is not Meant is closed, the refusal logged ("link refused: ..."), and
// INVALID_HANDLE_VALUE returned with the last error ERROR_CANT_ACCESS_FILE. Where the file
// may be created, its folder is judged first and held meanwhile, so nothing is created
// elsewhere; CREATE_ALWAYS and TRUNCATE_EXISTING empty the file only after it was judged.
HANDLE createNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);

// The file at path deleted, or moved to to (flags of MoveFileExW), once it, and for a move
// the folder it goes into and a file already there, were judged Meant as above. The
// system then acts by path: a link planted between the look and the act is not seen.
// False with the last error set on failure; nothing is logged here beyond the refusal.
[[nodiscard]] bool deleteNoFollow(const std::wstring& path);
[[nodiscard]] bool moveNoFollow(const std::wstring& from, const std::wstring& to, DWORD flags);

}  // namespace ufile
}  // namespace utility
