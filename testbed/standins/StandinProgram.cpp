// Stand-in for the emulator's own programs. Built once and copied under each name it
// plays: "qmplayer.exe" and "dazadavav.exe" record every command line (for the console
// program's "installapk", also the package file's size and SHA-256); the programs that
// an installation ends ("zirerivadedor.exe", "vuruzeviviredod.exe", "bugreport.exe")
// stay alive until they are ended, unless the control file says otherwise.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "StandinCommon.h"

namespace {

std::wstring installApkFields() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return {};
    std::wstring fields;
    if (argc > 1 && std::wstring(argv[1]) == L"installapk") {
        for (int i = 2; i + 1 < argc; ++i) {
            if (std::wstring(argv[i]) != L"--filename") continue;
            unsigned long long size = 0;
            std::string sha;
            if (standin::fileDigest(argv[i + 1], size, sha)) {
                fields = L"\tsize=" + std::to_wstring(size) + L"\tsha256=" + standin::fromUtf8(sha);
            } else {
                fields = L"\tsize=-1";
            }
            break;
        }
    }
    LocalFree(argv);
    return fields;
}

bool endedByInstallation(const std::wstring& base) {
    return base == L"zirerivadedor" || base == L"vuruzeviviredod" || base == L"bugreport";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    standin::appendJournal(standin::argumentText() + installApkFields());
    return standin::finish(endedByInstallation(standin::ownBaseName()) ? 600000 : 0);
}
