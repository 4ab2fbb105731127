// Test-only: what the tests replace of the machine the model runs on. The shipped
// program never touches these; each default is the real behaviour.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace helper {
namespace disk {
class DriveProbe;
}
}  // namespace helper

struct ModelSeams {
    // Where "cachepath.data" and the background picture go; empty: the roaming
    // application-data folder.
    std::wstring appDataDir;
    // The drives the install folder is chosen from; null: the system's.
    helper::disk::DriveProbe* driveProbe = nullptr;
    // Where the full installer's admin-only run folder is made; empty: the machine's
    // application-data folder.
    std::wstring runFolderParent;
    // How long the full installer may run before the installation goes on without it.
    DWORD installWaitMs = 180000;
    // Sees every analytics event (name, label) the hook takes; empty: nobody looks.
    std::function<void(const std::wstring& event, const std::wstring& label)> analyticsSeen;
};
