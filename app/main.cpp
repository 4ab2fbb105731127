// Process entry: COM and the log, the model, then the run and its shutdown.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "app/QMDownloaderImpl.h"
#include "core/QMDownloaderModel.h"
#include "net/ZKReporter.h"
#include "platform/LapClock.h"
#include "platform/Log.h"
#include "platform/Disk.h"
#include "platform/MemoryMark.h"
#include "platform/StartupGate.h"
#include "platform/UFile.h"
#include "platform/WorkerThread.h"
#include "ui/DpiAwareness.h"
#include "ui/WindowManager.h"

namespace {

constexpr const wchar_t* kVersion = L"3.0";
constexpr UINT kSkinResource = 129;  // ZIPRES
constexpr DWORD kWinsockCapMs = 2000;  // as long as the network's other users wait for the first frame
constexpr DWORD kDriveQuestionsWaitMs = 1000;

// The model's install folder asks every fixed drive for its free space, file system and
// TRIM support, which opens each volume: a thread asks the same ahead while COM waits
// for the desktop, and the model finds the answers kept. Joined on every way out of
// wWinMain (the answers are kept in statics the runtime destroys after it).
class DriveQuestions {
public:
    DriveQuestions() {
        Runable* task = makeFunctionRunable([] { helper::disk::prefetchSystemDrives(); });
        if (!thread_.start(task)) task->release();  // the model then asks them itself
    }
    ~DriveQuestions() { (void)thread_.stop(kDriveQuestionsWaitMs); }
    DriveQuestions(const DriveQuestions&) = delete;
    DriveQuestions& operator=(const DriveQuestions&) = delete;

private:
    utility::WorkerThread thread_;
};

// On a way out before the first frame (COM fails, a second start, the system notice),
// the pictures decoded for it go with the thread that made them.
struct FirstPicturesDropped {
    FirstPicturesDropped() = default;
    ~FirstPicturesDropped() { ui::CWindowManagerUI::DropFirstPictures(); }
    FirstPicturesDropped(const FirstPicturesDropped&) = delete;
    FirstPicturesDropped& operator=(const FirstPicturesDropped&) = delete;
};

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

// Nothing before the first frame uses the network, and Winsock's DLL is delay-loaded:
// it starts once the frame is up, ahead of the reporter and the configuration fetch
// that wait for the frame as well (work at the gate runs in the order it was queued).
void startWinsockAfterFirstFrame() {
    utility::afterStartupGate(kWinsockCapMs, [] {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
    });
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
    const DriveQuestions driveQuestions;
    // Before the first window: where the manifest cannot declare it, the windows would
    // otherwise be drawn at 96 DPI and stretched by the system.
    const char* dpiAwareness = ui::EnableDpiAwareness();
    const double dpiMs = clock.lap();
    // The skin unpacks while COM, the log and the model start; while the main window is
    // built, the same thread decodes its two full-window pictures for the first frame.
    ui::CWindowManagerUI::BeginSkinArchive(instance, kSkinResource, {L"root_back.png", L"bg.png"});
    const FirstPicturesDropped firstPicturesDropped;
    const double skinMs = clock.lap();

    if (FAILED(CoInitialize(nullptr))) {
        MessageBoxW(nullptr, L"error", L"error1", MB_OK);
        return 0;
    }
    const double comMs = clock.lap();
    startWinsockAfterFirstFrame();

    common::initLog();
    common::openLog(prepareLogPath());
    const double logMs = clock.lap();
    common::writeLog("wWinMain", __LINE__, L"\r\n\r\n start run");
    // What start-up costs before the log can tell: the loader's part is the rest.
    common::writeLog("wWinMain", __LINE__,
                     L"entered %u ms before the log was open (DPI %.1f, skin thread %.1f, COM %.1f, log %.1f)",
                     static_cast<unsigned>(clock.total() + 0.5), dpiMs, skinMs, comMs, logMs);

    utility::memoryMark(L"log open");
    QMDownloaderModel::create()->init(commandLine);
    utility::memoryMark(L"model");
    common::writeLog("wWinMain", __LINE__,
                     L"downloader start. version is : %s *******************************************************",
                     kVersion);
    common::writeLog("wWinMain", __LINE__, L"dpi awareness: %hs", dpiAwareness[0] != '\0' ? dpiAwareness : "none");

    startToolkit(instance);
    utility::memoryMark(L"toolkit and skin");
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
