#include "platform/NoFollow.h"

#include <cwctype>
#include <vector>

#include "platform/Log.h"
#include "platform/OwnedHandle.h"
#include "platform/VistaCalls.h"

namespace utility {
namespace ufile {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Without the "\\?\" (or "\\?\UNC\") prefix and trailing "\", upper case, "/" as "\".
std::wstring comparable(const std::wstring& path) {
    std::wstring p = path;
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        p = L"\\\\" + p.substr(8);
    } else if (p.rfind(L"\\\\?\\", 0) == 0) {
        p = p.substr(4);
    }
    for (wchar_t& c : p) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
    while (p.size() > 1 && p.back() == L'\\') p.pop_back();
    return p;
}

std::wstring fullPath(const std::wstring& path) {
    std::vector<wchar_t> full(MAX_PATH * 4);
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    return std::wstring(full.data(), n);
}

// The full, long form of a path that exists (short 8.3 names expanded).
std::wstring fullLongPath(const std::wstring& path) {
    std::wstring result = fullPath(path);
    if (result.find(L'~') == std::wstring::npos) return result;  // no short name: nothing to expand
    std::vector<wchar_t> longer(MAX_PATH * 4);
    const DWORD n = GetLongPathNameW(result.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (n > 0 && n < longer.size()) result.assign(longer.data(), n);
    return result;
}

const wchar_t* refusal(Opened opened) { return opened == Opened::Link ? L"a link" : L"reached through a link"; }

// Opens path for the given access without following a link at its end and judges it;
// an empty handle (last error set) when it cannot be opened or is not Meant.
OwnedHandle openJudged(const std::wstring& path, DWORD access, DWORD share, DWORD flags) {
    OwnedHandle file(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return {};
    if (judgeHandle(file.get(), path) != Opened::Meant) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return {};
    }
    return file;
}

}  // namespace

Opened judgeOpened(DWORD attributes, const std::wstring& finalPath, const std::wstring& meant) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Opened::Link;
    if (finalPath.empty() || comparable(finalPath) != comparable(meant)) return Opened::Elsewhere;
    return Opened::Meant;
}

Opened judgeHandle(HANDLE file, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info)) return Opened::Elsewhere;
    const std::wstring opened = finalPathOfHandle(file);
    const Opened verdict = judgeOpened(info.dwFileAttributes, opened, fullLongPath(path));
    if (verdict != Opened::Meant) {
        common::writeLog("utility::ufile::judgeHandle", __LINE__, L"link refused: %s is %s (opened as %s)", path.c_str(),
                         refusal(verdict), opened.c_str());
    }
    return verdict;
}

HANDLE createNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    const DWORD safeDisposition =
        disposition == CREATE_ALWAYS ? OPEN_ALWAYS : disposition == TRUNCATE_EXISTING ? OPEN_EXISTING : disposition;
    OwnedHandle folder;
    if (safeDisposition == OPEN_ALWAYS || safeDisposition == CREATE_NEW) {
        // A file may be created: its folder must be where meant, and it is held without
        // delete sharing so that neither it nor a folder above it can be renamed or
        // replaced by a link until the file exists.
        const std::wstring full = fullPath(path);
        const std::size_t slash = full.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            const std::wstring parent = full.substr(0, slash + 1);
            folder = openJudged(parent, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                FILE_FLAG_BACKUP_SEMANTICS);
            if (!folder && GetLastError() == ERROR_SHARING_VIOLATION) {
                // Somebody is renaming or deleting it right now: judged without the hold;
                // the file's own final path below still tells where it was made.
                folder = openJudged(parent, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
            }
            if (!folder) {
                if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
                return INVALID_HANDLE_VALUE;
            }
        }
    }
    HANDLE file = CreateFileW(path.c_str(), access, share, nullptr, safeDisposition, flags | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    const DWORD opened = GetLastError();
    if (judgeHandle(file, path) != Opened::Meant) {
        CloseHandle(file);
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && !SetEndOfFile(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(opened);
    return file;
}

bool deleteNoFollow(const std::wstring& path) {
    // DeleteFileW removes a link itself rather than what it points to; the look catches
    // a link on the way.
    if (!openJudged(path, FILE_READ_ATTRIBUTES, kShareAll, 0)) return false;
    return DeleteFileW(path.c_str()) != FALSE;
}

bool moveNoFollow(const std::wstring& from, const std::wstring& to, DWORD flags) {
    if (!openJudged(from, FILE_READ_ATTRIBUTES, kShareAll, 0)) return false;
    const std::wstring target = fullPath(to);
    const std::size_t slash = target.find_last_of(L'\\');
    if (slash == std::wstring::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (!openJudged(target.substr(0, slash + 1), FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS)) {
        return false;
    }
    {
        // A link at the target would be replaced, not followed; it is refused all the same.
        const OwnedHandle existing(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (existing && judgeHandle(existing.get(), target) != Opened::Meant) {
            SetLastError(ERROR_CANT_ACCESS_FILE);
            return false;
        }
    }
    return MoveFileExW(from.c_str(), target.c_str(), flags) != FALSE;
}

}  // namespace ufile
}  // namespace utility
