// One timed download for bench/net_download.sh:
//   net_download_bench wininet|curl URL TARGET
// prints "CLIENT BYTES SECONDS PEAK_WORKING_SET_BYTES" and exits 0 on success.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "net/CHttpClient.h"
#include "net/ZKCurlDownloader.h"

namespace {

std::string narrow(const wchar_t* text) {
    const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(count > 0 ? count - 1 : 0), '\0');
    if (count > 1) WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), count, nullptr, nullptr);
    return out;
}

long long fileSize(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: net_download_bench wininet|curl URL TARGET\n");
        return 2;
    }
    const std::wstring client = argv[1];
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    bool ok = false;
    if (client == L"wininet") {
        utility::CHttpClient http;
        ok = http.download(argv[2], argv[3], nullptr);
    } else {
        ZKCurlDownloader curl;
        ok = curl.downloadFile(argv[3], narrow(argv[2]), nullptr);
    }
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("%ls %lld %.3f %llu\n", client.c_str(), fileSize(argv[3]), seconds,
                static_cast<unsigned long long>(memory.PeakWorkingSetSize));
    DeleteFileW(argv[3]);
    return ok ? 0 : 1;
}
