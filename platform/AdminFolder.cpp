/*
 * Creates a new, uniquely named folder below a parent with an explicit access list, copies files
 * into it, and deletes them all again. create first calls remove, so one object holds at most one
 * folder at a time. copyIn needs a folder from create, and it records each file it makes in
 * files_. remove deletes those files before the folder itself, since a folder that is not empty
 * cannot be removed. Anything still in use is scheduled for deletion at restart, and each failure
 * is logged and leaves the Win32 last error set for the caller.
 */
#include "platform/AdminFolder.h"

#include <sddl.h>
#include <shlobj.h>

#include "platform/File.h"
#include "platform/Log.h"

namespace utility {
namespace ufile {
namespace {

// Each candidate name differs in its attempt suffix, so the loop gives up only after 100 taken
// names or at the first other error.
constexpr int kNameAttempts = 100;
// A 150 KiB file is copied in reads of 65536, 65536 and 22528 bytes, and then a read of 0 ends the
// loop.
constexpr DWORD kCopyChunk = 65536;

// Owner Administrators: an owner may always rewrite the access list, and the user's
// unelevated processes carry the same user account as the elevated one.
constexpr const wchar_t* kAccess = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Owns the descriptor parsed from the text form. get() is null when parsing failed, and the
// destructor frees the descriptor with LocalFree as the conversion call requires. Copying is
// deleted so the descriptor is freed exactly once.
class SecurityText {
public:
    explicit SecurityText(const wchar_t* text) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor_, nullptr)) {
            descriptor_ = nullptr;
        }
    }
    ~SecurityText() {
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }
    SecurityText(const SecurityText&) = delete;
    SecurityText& operator=(const SecurityText&) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Deletes a file or an empty folder. On failure it keeps the error code before MoveFileExW can
// overwrite it, asks for deletion at the next restart, and logs both results.
void forgetOrDelayDelete(const std::wstring& path, bool folder) {
    const BOOL gone = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    // Not-found counts as done, so something that is already gone is neither logged nor scheduled.
    if (gone || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) return;
    const DWORD error = GetLastError();
    const BOOL later = MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    common::writeLog("utility::ufile::AdminFolder::remove", __LINE__, L"%s not removed (%d), at restart: %d",
                     path.c_str(), static_cast<int>(error), later ? 1 : 0);
}

}  // namespace

const wchar_t* AdminFolder::accessText() { return kAccess; }

// Returns empty when the shell lookup fails; create then refuses the empty parent with
// ERROR_PATH_NOT_FOUND.
std::wstring AdminFolder::defaultParent() {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return buffer;
}

bool AdminFolder::create(const std::wstring& parent) {
    // Clearing first means a failed create leaves the object with no folder, rather than the
    // previous one.
    remove();
    const SecurityText access(kAccess);
    if (access.get() == nullptr || parent.empty()) {
        // The conversion's own error is reported when the descriptor failed; otherwise the empty
        // parent is reported as path not found.
        const DWORD error = access.get() == nullptr ? GetLastError() : static_cast<DWORD>(ERROR_PATH_NOT_FOUND);
        common::writeLog("utility::ufile::AdminFolder::create", __LINE__, L"no access list or parent: %d",
                         static_cast<int>(error));
        SetLastError(error);
        return false;
    }
    // The descriptor is applied at creation, so the folder never exists with inherited access. The
    // handle is not inheritable.
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), access.get(), FALSE};
    std::wstring base = parent;
    // parent is non-empty here, so back() has a character to test; "C:\Data" becomes "C:\Data\".
    if (base.back() != L'\\') base += L'\\';
    // A name somebody made first is skipped, never reused: only a folder made here has
    // this access list from its first moment.
    DWORD error = ERROR_ALREADY_EXISTS;
    // Only ERROR_ALREADY_EXISTS moves on to the next name; access denied or a missing parent stops
    // the loop at once.
    for (int attempt = 0; attempt < kNameAttempts && error == ERROR_ALREADY_EXISTS; ++attempt) {
        // The name is a prefix, the process id, the tick count and the attempt number, e.g.
        // "...-4120-987654-2".
        const std::wstring candidate = base + L"velmarok-setup-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(GetTickCount()) + L"-" +
                                       std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), &attributes)) {
            // The trailing "\" lets copyIn append a name directly; remove strips it again.
            path_ = candidate + L"\\";
            return true;
        }
        error = GetLastError();
    }
    common::writeLog("utility::ufile::AdminFolder::create", __LINE__, L"folder not created below %s: %d",
                     base.c_str(), static_cast<int>(error));
    SetLastError(error);
    return false;
}

std::wstring AdminFolder::copyIn(const std::wstring& source, const std::wstring& name) {
    // Without a folder from create there is nothing to copy into, and nothing is logged.
    if (path_.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    const std::wstring target = path_ + name;
    File from;
    if (!from.openRead(source)) {
        const DWORD error = GetLastError();
        common::writeLog("utility::ufile::AdminFolder::copyIn", __LINE__, L"%s not opened: %d", source.c_str(),
                         static_cast<int>(error));
        SetLastError(error);
        return {};
    }
    // CREATE_NEW: the folder is ours and fresh, anything already at the name is wrong.
    HANDLE to = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        common::writeLog("utility::ufile::AdminFolder::copyIn", __LINE__, L"%s not created: %d", target.c_str(),
                         static_cast<int>(error));
        SetLastError(error);
        return {};
    }
    // The file is recorded as soon as it exists, before any bytes are written, so a copy that
    // fails halfway is still deleted by remove.
    files_.push_back(target);
    std::vector<char> buffer(kCopyChunk);
    bool ok = true;
    // read returns 0 at end of file or on failure. The loop stops at the first failed or short
    // write.
    for (DWORD got = from.read(buffer.data(), kCopyChunk); got > 0 && ok; got = from.read(buffer.data(), kCopyChunk)) {
        DWORD written = 0;
        ok = WriteFile(to, buffer.data(), got, &written, nullptr) && written == got;
    }
    // The error is taken before CloseHandle can change it.
    const DWORD error = GetLastError();
    // The handle is closed even after a failed write, and a failed close fails the copy too.
    ok = CloseHandle(to) && ok;
    if (!ok) {
        common::writeLog("utility::ufile::AdminFolder::copyIn", __LINE__, L"%s not written: %d", target.c_str(),
                         static_cast<int>(error));
        SetLastError(error);
        return {};
    }
    return target;
}

void AdminFolder::remove() {
    // Files go first because RemoveDirectoryW refuses a folder that still holds anything.
    for (const std::wstring& file : files_) forgetOrDelayDelete(file, false);
    files_.clear();
    // Strips the trailing "\" kept in path_.
    if (!path_.empty()) forgetOrDelayDelete(path_.substr(0, path_.size() - 1), true);
    path_.clear();
}

}  // namespace ufile
}  // namespace utility
