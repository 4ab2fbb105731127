// The watcher of the window benchmarks (driven by window_bench.py). It starts a program
// suspended, names the event the program signals when its first frame is on the screen
// ("Local\VelmarokFirstFrame.<pid>"), and times launch to first frame from outside,
// alike for the installer and the bare window.
//
//   window_probe launch EXE          prints "frame_ms T" and the working set then, and
//                                    ends the program
//   window_probe road EXE install    the installer's road: first frame, 10 s idle on the
//                                    first page, the install button, then until it ends
//   window_probe road EXE stall      the same up to the end of the first download
//   window_probe road EXE game       the install road, with the stall figure taken from
//                                    the end of the installation (the game pictures, the
//                                    game page) to the end of the game package's download
//
// On the road it prints what it sees from Windows' side: process CPU time over the idle
// span (GetProcessTimes), the round trip of WM_NULL sent to the main window every 5 ms
// while the download runs (SendMessageTimeout), and the working set sampled every 20 ms
// (GetProcessMemoryInfo). Lines "pid", "idle_begin" and "idle_end" let the driver read
// the host's own figures of the same process at the same moments.
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double nowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// The program, started suspended so that its frame event exists before it runs.
struct Launched {
    Launched() = default;
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;
    ~Launched() {
        for (HANDLE h : {info.hProcess, info.hThread, frame}) {
            if (h != nullptr) ::CloseHandle(h);
        }
    }
    HANDLE process() const { return info.hProcess; }

    PROCESS_INFORMATION info{};
    HANDLE frame = nullptr;
    double startMs = 0;
    double frameMs = -1;  // launch to first frame; -1 when it never came
};

bool launch(const std::wstring& exe, Launched& out) {
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    out.startMs = nowMs();
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &si, &out.info)) {
        say("error CreateProcess %lu\n", ::GetLastError());
        return false;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\VelmarokFirstFrame.%lu", out.info.dwProcessId);
    out.frame = ::CreateEventW(nullptr, TRUE, FALSE, name);
    ::ResumeThread(out.info.hThread);
    HANDLE both[2] = {out.frame, out.process()};
    const DWORD got = ::WaitForMultipleObjects(2, both, FALSE, 180000);
    if (got != WAIT_OBJECT_0) {
        say("error no first frame (wait %lu)\n", got);
        return false;
    }
    out.frameMs = nowMs() - out.startMs;
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    const bool measured = ::GetProcessMemoryInfo(out.process(), &pmc, sizeof(pmc)) != FALSE;
    // Local wall-clock times of the start and the frame, to read beside the program's log.
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    const int frameClockMs = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
    say("pid %lu\nframe_ms %.1f\nclock_ms started %.0f frame %d\n", out.info.dwProcessId, out.frameMs,
        frameClockMs - out.frameMs, frameClockMs);
    if (measured) say("frame_ws %zu private %zu\n", pmc.WorkingSetSize, pmc.PagefileUsage);
    return true;
}

void end(Launched& program) {
    if (program.process() == nullptr) return;
    if (::WaitForSingleObject(program.process(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(program.process(), 0);  // our own child, by its handle
    }
    ::WaitForSingleObject(program.process(), 10000);
}

struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK findMainWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    RECT r;
    if (pid != search->pid || !::IsWindowVisible(window) || !::GetWindowRect(window, &r)) return TRUE;
    if (r.right - r.left == 640 && r.bottom - r.top == 400) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

ULONGLONG cpuMs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;
}

// The installer's log, read from where it stood when the road began.
class LogTail {
public:
    LogTail() {
        wchar_t appData[MAX_PATH] = {};
        if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
            path_ = std::wstring(appData) + L"\\downloader\\downloader.log";
        }
        offset_ = size();
    }
    bool contains(const char* text) {
        Handle file(::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER at;
        at.QuadPart = offset_;
        ::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
        char buffer[65536];
        DWORD got = 0;
        while (::ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
            text_.append(buffer, got);
            offset_ += got;
        }
        return text_.find(text) != std::string::npos;
    }

private:
    LONGLONG size() const {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!::GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return 0;
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    std::wstring path_;
    LONGLONG offset_ = 0;
    std::string text_;
};

// Each counted span begins with a page switch (the install click shows page 2, the end of
// the installation page 3): round trips begun this soon after its start are the switch's.
constexpr double kSwitchMs = 1500;

struct Sampling {
    HWND window = nullptr;
    HANDLE process = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> recording{true};  // round trips count only while set
    std::vector<double> roundTrips;  // ms, one per WM_NULL answered
    std::atomic<double> started{0};  // when the counted span began
    double longestAt = 0;            // ms after that, when the longest round trip began
    double switchLongest = 0;        // longest round trip begun in the span's first kSwitchMs
    int unanswered = 0;              // sends that timed out (5 s)
    SIZE_T peakWorkingSet = 0;       // largest sample
    SIZE_T peakPrivate = 0;
    SIZE_T reportedPeak = 0;         // the system's own peak at the last sample
    int memorySamples = 0;
};

DWORD WINAPI probeThread(void* context) {
    auto* s = static_cast<Sampling*>(context);
    while (!s->stop.load() && ::IsWindow(s->window)) {
        const double t0 = nowMs();
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutW(s->window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) {
            const double took = nowMs() - t0;
            if (!s->recording.load()) {
                ::Sleep(5);
                continue;
            }
            if (s->roundTrips.empty() || took > *std::max_element(s->roundTrips.begin(), s->roundTrips.end())) {
                s->longestAt = t0 - s->started;
            }
            if (t0 - s->started < kSwitchMs) s->switchLongest = std::max(s->switchLongest, took);
            s->roundTrips.push_back(took);
        } else if (::IsWindow(s->window)) {
            ++s->unanswered;
        }
        ::Sleep(5);
    }
    return 0;
}

DWORD WINAPI memoryThread(void* context) {
    auto* s = static_cast<Sampling*>(context);
    while (!s->stop.load() && ::WaitForSingleObject(s->process, 20) == WAIT_TIMEOUT) {
        PROCESS_MEMORY_COUNTERS pmc{};
        pmc.cb = sizeof(pmc);
        if (!::GetProcessMemoryInfo(s->process, &pmc, sizeof(pmc))) continue;
        s->peakWorkingSet = std::max(s->peakWorkingSet, pmc.WorkingSetSize);
        s->peakPrivate = std::max(s->peakPrivate, pmc.PagefileUsage);
        s->reportedPeak = pmc.PeakWorkingSetSize;
        ++s->memorySamples;
    }
    return 0;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

void click(HWND window, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
    ::Sleep(200);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::Sleep(50);
    ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

enum class Road { Install, Stall, Game };

int road(const std::wstring& exe, Road kind) {
    const bool toTheEnd = kind != Road::Stall;
    LogTail log;
    Launched program;
    if (!launch(exe, program)) {
        end(program);
        return 1;
    }
    Sampling s;
    s.process = program.process();
    HANDLE memory = ::CreateThread(nullptr, 0, memoryThread, &s, 0, nullptr);

    WindowSearch search{program.info.dwProcessId, nullptr};
    for (int i = 0; i < 200 && search.found == nullptr; ++i, ::Sleep(50)) {
        ::EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&search));
    }
    if (search.found == nullptr) {
        say("error no main window\n");
        s.stop = true;
        end(program);
        return 1;
    }
    s.window = search.found;

    // Idle on the first page once the configuration and the language have arrived (the
    // install road only: the stall roads, run several times, just wait for them).
    ::Sleep(3000);
    if (kind == Road::Install) {
        const ULONGLONG cpu0 = cpuMs(program.process());
        const double wall0 = nowMs();
        say("idle_begin\n");
        ::Sleep(10000);
        const ULONGLONG cpu1 = cpuMs(program.process());
        const double wall1 = nowMs();
        say("idle_end cpu_ms %llu wall_ms %.0f\n", cpu1 - cpu0, wall1 - wall0);
    }

    // The install button's centre in the window (mainframe.xml: pages at 10,48; the
    // button at 230,236 in the page, 160 x 44).
    click(s.window, 10 + 230 + 80, 48 + 236 + 22);
    const double clicked = nowMs();
    s.started = clicked;
    s.recording = kind != Road::Game;
    HANDLE probe = ::CreateThread(nullptr, 0, probeThread, &s, 0, nullptr);
    bool downloadSeen = false, downloadEnded = false;
    double downloadMs = 0;
    bool gameBegun = false, gameEnded = false;
    double gameMs = 0;
    while (nowMs() - clicked < 600000) {
        if (::WaitForSingleObject(program.process(), 100) != WAIT_TIMEOUT) break;
        if (kind == Road::Game) {
            // The window's part after the installation: the game pictures, page 3, and
            // the package's progress until the worker sets the resolution.
            if (!gameBegun && log.contains("start save config")) {
                gameBegun = true;
                gameMs = nowMs();
                s.started = gameMs;
                s.recording = true;
            }
            if (gameBegun && !gameEnded && log.contains("setup resolution")) {
                gameEnded = true;
                s.recording = false;
                gameMs = nowMs() - gameMs;
            }
            continue;
        }
        if (!downloadSeen && log.contains("_threadDownloadPlayer by ie")) downloadSeen = true;
        if (downloadSeen && !downloadEnded && log.contains("ie download finished")) {
            downloadEnded = true;
            downloadMs = nowMs() - clicked;
            if (!toTheEnd) break;
            s.stop = true;  // the stall figure is the download's; memory goes on below
            ::WaitForSingleObject(probe, 10000);
        }
    }
    s.stop = true;
    ::WaitForSingleObject(probe, 10000);
    DWORD exitCode = STILL_ACTIVE;
    ::GetExitCodeProcess(program.process(), &exitCode);
    if (!toTheEnd) end(program);
    ::WaitForSingleObject(memory, 10000);
    ::CloseHandle(probe);
    ::CloseHandle(memory);

    say("download_seen %d ended %d ms %.0f\n", downloadSeen ? 1 : 0, downloadEnded ? 1 : 0, downloadMs);
    if (kind == Road::Game) say("game_seen %d ended %d ms %.0f\n", gameBegun ? 1 : 0, gameEnded ? 1 : 0, gameMs);
    say("probes %zu unanswered %d p50 %.2f p99 %.2f p999 %.2f max %.2f max_at %.0f\n", s.roundTrips.size(),
        s.unanswered, percentile(s.roundTrips, 0.5), percentile(s.roundTrips, 0.99),
        percentile(s.roundTrips, 0.999),
        s.roundTrips.empty() ? 0.0 : *std::max_element(s.roundTrips.begin(), s.roundTrips.end()), s.longestAt);
    say("switch max %.2f within_ms %.0f\n", s.switchLongest, kSwitchMs);
    say("memory samples %d peak_ws %zu peak_private %zu reported_peak_ws %zu\n", s.memorySamples, s.peakWorkingSet,
        s.peakPrivate, s.reportedPeak);
    if (toTheEnd) {
        if (exitCode == STILL_ACTIVE) end(program);
        say("exit %lu\n", exitCode);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"launch") {
        Launched program;
        const bool ok = launch(argv[2], program);
        // The installer's log writer flushes every half second: let it, so that the
        // breakdown finds this start's lines, before the program is ended.
        if (ok) ::WaitForSingleObject(program.process(), 1000);
        end(program);
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"road") {
        const std::wstring kind = argv[3];
        if (kind == L"install") return road(argv[2], Road::Install);
        if (kind == L"stall") return road(argv[2], Road::Stall);
        if (kind == L"game") return road(argv[2], Road::Game);
    }
    std::fprintf(stderr, "usage: window_probe launch EXE | road EXE install|stall|game\n");
    return 2;
}
