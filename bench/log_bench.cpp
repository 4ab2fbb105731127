// Log writer figures: calls and records written per second from two threads, the caller's
// median and 99th-percentile cost per writeLog, and how many records reached the file.
// A burst drops records by design (the writer keeps at most 10 KiB pending), so calls per
// second alone would count work that never happened: the records written are the figure.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace {

double ticksToMicros(LONGLONG ticks) {
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(freq.QuadPart);
}

std::vector<LONGLONG> writer(int count, int id, int pauseEvery) {
    std::vector<LONGLONG> costs;
    costs.reserve(count);
    for (int i = 0; i < count; ++i) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        common::writeLog("bench::writer", __LINE__, L"thread %d record %d: download progress %d%% of %s", id, i,
                         i % 100, L"https://cdn.example/velmarok/installer.exe");
        QueryPerformanceCounter(&b);
        costs.push_back(b.QuadPart - a.QuadPart);
        if (pauseEvery > 0 && i % pauseEvery == pauseEvery - 1) Sleep(1);
    }
    return costs;
}

// Records in the file so far: each one is a line.
long long countRecords(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    long long lines = 0;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) lines += std::count(buffer, buffer + read, '\n');
    CloseHandle(file);
    return lines;
}

void run(const wchar_t* title, int perThread, int pauseEvery, const std::wstring& path) {
    const long long before = countRecords(path);
    std::vector<LONGLONG> c1, c2;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    std::thread t1([&] { c1 = writer(perThread, 1, pauseEvery); });
    std::thread t2([&] { c2 = writer(perThread, 2, pauseEvery); });
    t1.join();
    t2.join();
    QueryPerformanceCounter(&end);
    common::flushLog(5000);
    std::vector<LONGLONG> all = c1;
    all.insert(all.end(), c2.begin(), c2.end());
    std::sort(all.begin(), all.end());
    const double seconds = ticksToMicros(end.QuadPart - start.QuadPart) / 1e6;
    const long long written = countRecords(path) - before;
    const int calls = perThread * 2;
    wprintf(L"%ls: %d calls from 2 threads in %.3f s; %lld records written (%.1f%%, %lld dropped) = %.0f records/s "
            L"(%.0f calls/s); per call median %.2f us, p99 %.2f us\n",
            title, calls, seconds, written, 100.0 * static_cast<double>(written) / calls, calls - written,
            static_cast<double>(written) / seconds, calls / seconds, ticksToMicros(all[all.size() / 2]),
            ticksToMicros(all[all.size() * 99 / 100]));
}

}  // namespace

int wmain() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"velmarok-log-bench.log";
    DeleteFileW(path.c_str());
    common::initLog();
    common::openLog(path);
    // A burst: callers outrun the writer, so records past 10 KiB pending are dropped.
    run(L"burst", 100000, 0, path);
    // Paced like a busy installer: every caller yields 1 ms each 20 records.
    run(L"paced", 4000, 20, path);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    wprintf(L"file: %lu bytes on disk after both runs\n", data.nFileSizeLow);
    DeleteFileW(path.c_str());
    return 0;
}
