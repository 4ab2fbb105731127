/*
 * Starts a program only after checking its publisher signature through one open handle, which
 * stays open until the start is done. holdChecked opens the file and runs signature::verifyFile on
 * that same handle. execute and shell call it first and then start the program while the handle
 * still holds the file. A file that cannot be opened, or is refused, is never started, and the
 * caller gets false with a Windows error set.
 */
#include "core/VerifiedStart.h"

#include <utility>

#include "core/InstallerSignature.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/Process.h"

namespace verified {
namespace {

// Opens and checks the program; true when it may be started while file stays open.
bool holdChecked(utility::ufile::File& file, const std::wstring& program) {
    if (!file.openRead(program)) {
        const DWORD error = GetLastError();
        common::writeLog("verified::holdChecked", __LINE__, L"program not opened: %d, file %s",
                         static_cast<int>(error), program.c_str());
        // writeLog runs between the failed open and the return, so the open's own error code is
        // saved first and put back here for the caller.
        SetLastError(error);
        return false;
    }
    const signature::Result result = signature::verifyFile(file, program, signature::expectedPublisher());
    if (result.trusted()) return true;
    common::writeLog("verified::holdChecked", __LINE__, L"program refused: %s (0x%x), signer [%s] issued by [%s], file %s",
                     signature::verdictName(result.verdict), static_cast<unsigned>(result.status),
                     result.signer.c_str(), result.issuer.c_str(), program.c_str());
    // A refused file is closed at once. Every untrusted verdict reaches the caller as
    // TRUST_E_NOSIGNATURE, whatever verifyFile reported; the real verdict and status are only in
    // the log line.
    file.close();
    SetLastError(static_cast<DWORD>(TRUST_E_NOSIGNATURE));
    return false;
}

}  // namespace

bool execute(const std::wstring& program, const std::wstring& parameters, bool show, DWORD limitMs, HANDLE stop) {
    utility::ufile::File file;
    if (!holdChecked(file, program)) return false;
    utility::OwnedHandle process = utility::process::create(program, parameters, show);
    // The error is read straight after create, before file.close() can overwrite it.
    const DWORD error = GetLastError();
    file.close();  // started (or not): the image is mapped and cannot change any more
    if (!process) {
        common::writeLog("verified::execute", __LINE__, L"execute failed!!! last error = %d", static_cast<int>(error));
        return false;
    }
    return utility::process::waitForExit(std::move(process), limitMs, stop);
}

bool shell(const std::wstring& program, const std::wstring& parameters, bool runas, bool show) {
    utility::ufile::File file;
    if (!holdChecked(file, program)) return false;
    // The shell has created the process when it returns.
    return utility::process::shell(program, parameters, runas, show);
}

}  // namespace verified
