// Questions about the Windows installation and actions on the whole system:
// version and architecture, the single-instance mutex, opening web pages and
// restarting Windows. Failures are results plus a log line; nothing is shown.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/OwnedHandle.h"

namespace utility {
namespace usystem {

// True for addresses whose scheme is "http:" or "https:" (any letter case).
bool isWebAddress(const std::wstring& url);

// Opens a web address in the user's browser; Internet Explorer when the shell
// cannot. Anything that is not an http or https address is refused: the text
// may come from a server, and the shell would run a program or open a file.
// Needs COM on the calling thread.
[[nodiscard]] bool openUrl(const std::wstring& url);

[[nodiscard]] bool enableShutdownPrivilege();

// Asks Windows to reboot (hung programs are forced). True when the request was accepted.
[[nodiscard]] bool restartSystem();

// The major version GetVersionExW reports (extended structure first, then the plain
// one); 0 when neither answers.
int windowsMajorVersion();

// Major version above 5.
bool isVistaOrLater();

// The native architecture counts: a 32-bit process on 64-bit Windows answers true.
bool is64BitSystem();

// Test seam: what windowsMajorVersion and is64BitSystem answer instead of asking
// Windows. A field left at -1 asks Windows again.
struct SystemFacts {
    int majorVersion = -1;
    int is64Bit = -1;  // 0 or 1
};
void overrideSystemFacts(const SystemFacts& facts);

// Test seam: takes the web addresses openUrl would hand to the shell (the refusal of
// everything else still comes first) and answers for the shell; empty: the shell again.
using UrlOpener = std::function<bool(const std::wstring& url)>;
void overrideUrlOpener(UrlOpener opener);

// CreateMutexW. With failIfExists, a mutex that already existed yields none (the
// handle to it is closed); otherwise the handle, which is none when creation failed.
[[nodiscard]] OwnedHandle createMutex(const std::wstring& name, bool initiallyOwned,
                                      bool failIfExists);

}  // namespace usystem
}  // namespace utility
