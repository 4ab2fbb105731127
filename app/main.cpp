// Process entry: Winsock and the log, the model, COM, then the run and its shutdown.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "app/QMDownloaderImpl.h"
#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/DesktopReady.h"
#include "platform/LapClock.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MemoryMark.h"
#include "platform/StartupGate.h"
#include "platform/UFile.h"
#include "ui/DpiAwareness.h"
#include "ui/WindowManager.h"

namespace {

constexpr const wchar_t* kVersion = L"3.0";
constexpr UINT kSkinResource = 129;  // ZIPRES
// Wine waits 10 s for a desktop process to answer; past a little more, the first window
// waits for it by itself.
constexpr DWORD kDesktopCapMs = 15000;

std::wstring prepareLogPath() {
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
        return std::wstring();
    }
    std::wstring folder = std::wstring(appData) + L"\\downloader\\";
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    return folder + L"downloader.log";
}

// DLLs loaded from now on (the delay-loaded system DLLs among them) come from System32
// only, never from the folder the installer was started from. Windows XP and an
// unpatched Vista lack SetDefaultDllDirectories: importing it would stop the program
// from loading there at all, so it is looked up, and the older calls take the current
// folder out of the search instead.
void restrictDllSearch() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    using SetDefaultDirsFn = BOOL(WINAPI*)(DWORD);
    using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
    using SetSearchModeFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDirsFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    auto setDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
    if (setDirectory != nullptr) setDirectory(L"");
    auto setSearchMode = reinterpret_cast<SetSearchModeFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetSearchPathMode")));
    if (setSearchMode != nullptr) {
        setSearchMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    }
}

void startToolkit(HINSTANCE instance) {
    ui::CWindowManagerUI::SetInstance(instance);
    ui::CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
    ui::CWindowManagerUI::SetResourcePath((utility::ufile::getExeDir() + L"skin").c_str());
    ui::CWindowManagerUI::LoadSkinArchive(kSkinResource, L"multi_language.tsv");
    common::writeLog("wWinMain", __LINE__, L"uiInit end");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    // Start-up's own steps, for the first log line: nothing can be logged before the log is open.
    utility::LapClock clock;
    restrictDllSearch();
    // Before the first window: where the manifest cannot declare it, the windows would
    // otherwise be drawn at 96 DPI and stretched by the system.
    const char* dpiAwareness = ui::EnableDpiAwareness();
    const double dpiMs = clock.lap();
    // Nothing on this thread touches the desktop until desktop.wait() below: under Wine
    // the desktop process starts meanwhile, while the skin unpacks and Winsock, the log,
    // the model and the toolkit start.
    utility::DesktopReady desktop;
    desktop.begin();
    const double desktopMs = clock.lap();
    ui::CWindowManagerUI::BeginSkinArchive(instance, kSkinResource);
    const double skinMs = clock.lap();

    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const double winsockMs = clock.lap();

    common::installLogSink();
    common::openLog(prepareLogPath());
    const double logMs = clock.lap();
    common::writeLog("wWinMain", __LINE__, L"\r\n\r\n start run");
    // What start-up costs before the log can tell: the loader's part is the rest.
    common::writeLog("wWinMain", __LINE__,
                     L"entered %u ms before the log was open (DPI %.1f, desktop thread %.1f, skin thread %.1f, "
                     L"Winsock %.1f, log %.1f)",
                     static_cast<unsigned>(clock.total() + 0.5), dpiMs, desktopMs, skinMs, winsockMs, logMs);

    utility::memoryMark(L"log open");
    QMDownloaderModel::create()->init(commandLine);
    utility::memoryMark(L"model");
    common::writeLog("wWinMain", __LINE__,
                     L"downloader start. version is : %s *******************************************************",
                     kVersion);
    common::writeLog("wWinMain", __LINE__, L"dpi awareness: %hs", dpiAwareness[0] != '\0' ? dpiAwareness : "none");

    startToolkit(instance);
    utility::memoryMark(L"toolkit and skin");

    // COM's library is delay-loaded, so the loader does not load it before wWinMain: it
    // loads here, while the desktop may still be awaited (freeing nothing is its least call).
    (void)clock.lap();
    CoTaskMemFree(nullptr);
    const double comLibraryMs = clock.lap();
    // The first windows of this thread: the task dispatcher's, COM's apartment, then ours.
    const double desktopWaitMs = desktop.wait(kDesktopCapMs);
    utility::MainThreadDispatcher::install();
    const double dispatcherMs = clock.lap();
    const HRESULT com = CoInitialize(nullptr);
    const double comMs = clock.lap();
    common::writeLog("wWinMain", __LINE__,
                     L"COM %s: its library %.1f ms, desktop waited for %.1f ms, dispatcher %.1f, COM %.1f",
                     SUCCEEDED(com) ? L"started" : L"failed", comLibraryMs, desktopWaitMs,
                     dispatcherMs - desktopWaitMs, comMs);
    if (FAILED(com)) {
        // No window was made and no worker has started: they wait for a first frame, or
        // for a timer that the box's message loop would run. The model ends before the
        // box, so that nothing starts behind it.
        QMDownloaderModel::uninit();
        MessageBoxW(nullptr, L"error", L"error1", MB_OK);
        ZKReporter::instance().stop();
        common::flushLog();
        return 0;
    }

    int exitCode = 0;
    {
        QMDownloaderImpl application;
        if (application.entrance()) {
            ui::CWindowManagerUI::MessageLoop();
        } else {
            utility::openStartupGate();  // no window of ours: the configuration fetch need not wait
        }
        exitCode = application.exitCode();
    }

    // Shutdown: the reporter sends what is queued, then the model's timers, mutex,
    // workers and transfers end, then the model goes. A run ended by closing the main
    // window has already stopped its model: this finds none.
    ZKReporter::instance().stop();
    QMDownloaderModel::uninit();
    common::flushLog();
    CoUninitialize();
    return exitCode;
}
