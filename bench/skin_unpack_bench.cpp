// Skin archive unpacking: median time of UnpackSevenZip over each archive named on
// the command line (the whole archive into memory, as at start-up). skin_unpack_bench.sh
// runs it beside the 7zz tool extracting the same archives.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/SevenZipUnpacker.h"

namespace {

double nowMs() {
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

std::string readAll(const wchar_t* path) {
    std::string bytes;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        wprintf(L"usage: bench_skin_unpack ARCHIVE.7z... (run through bench/skin_unpack_bench.sh)\n");
        return 0;
    }
    const int runs = 15;
    for (int a = 1; a < argc; ++a) {
        const std::string archive = readAll(argv[a]);
        if (archive.empty()) {
            wprintf(L"%ls: cannot read\n", argv[a]);
            return 1;
        }
        std::vector<double> times;
        size_t files = 0;
        size_t bytes = 0;
        int result = 0;
        for (int r = 0; r <= runs; ++r) {
            files = bytes = 0;
            const double start = nowMs();
            result = ui::UnpackSevenZip(archive.data(), archive.size(), [&](const wchar_t*, const BYTE*, size_t n) {
                ++files;
                bytes += n;
            });
            const double ms = nowMs() - start;
            if (r > 0) times.push_back(ms);  // the first run warms the heap and caches
        }
        std::sort(times.begin(), times.end());
        wprintf(L"%ls: %zu files, %zu bytes unpacked from %zu, result %d; median %.2f ms, best %.2f ms over %d runs\n",
                argv[a], files, bytes, archive.size(), result, times[times.size() / 2], times.front(), runs);
        wprintf(L"ours_ms=%.3f\n", times[times.size() / 2]);
    }
    return 0;
}
