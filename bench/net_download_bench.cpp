// One timed download for bench/net_download.sh:
//   net_download_bench wininet|bare|curl|patient URL TARGET
// prints "CLIENT BYTES SECONDS PEAK_WORKING_SET_BYTES FETCHED_BYTES PAUSED_MS" and exits 0
// on success. "bare" is the plainest WinInet read loop (blocking, 32 KiB reads into the
// file), the yardstick for the client; "patient" is the client inside one download attempt
// with its retries, counting every byte it received and the time it spent pausing.
#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/CHttpClient.h"
#include "net/RetryPolicy.h"
#include "net/ZKCurlDownloader.h"

namespace {

// The count includes the terminator, so the string holds count - 1 characters. The second call
// writes count bytes, the last into the null slot std::string keeps past its end. Empty input
// gives count 1 and skips the call; a failure gives 0 and an empty string.
std::string narrow(const wchar_t* text) {
    const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(count > 0 ? count - 1 : 0), '\0');
    if (count > 1) WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), count, nullptr, nullptr);
    return out;
}

// Returns -1 when the file is missing. High 1 and low 0 combine to 4294967296.
long long fileSize(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The same request as the client's (flags, headers), read in a plain blocking loop.
bool bareWinInet(const wchar_t* url, const wchar_t* target) {
    // The length of 255 leaves room for the terminator in the 256-character buffer.
    wchar_t host[256] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 255;
    // A nonzero length with a null pointer makes InternetCrackUrlW point lpszUrlPath into url
    // itself.
    parts.dwUrlPathLength = 1;
    if (!InternetCrackUrlW(url, 0, 0, &parts)) return false;
    HINTERNET internet = InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // Each handle is opened only if the one before it exists; any null ones pass harmlessly
    // through the cleanup loop below.
    HINTERNET connection = internet ? InternetConnectW(internet, host, parts.nPort, nullptr, nullptr,
                                                       INTERNET_SERVICE_HTTP, 0, 1)
                                    : nullptr;
    const wchar_t* accept[] = {L"*/*", nullptr};
    HINTERNET request = connection ? HttpOpenRequestW(connection, L"GET", parts.lpszUrlPath, L"HTTP/1.1", nullptr, accept,
                                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | 0x80 | 0x1 |
                                                          INTERNET_FLAG_SECURE,
                                                      1)
                                   : nullptr;
    bool ok = false;
    // CREATE_ALWAYS truncates the target even when no request could be opened.
    const HANDLE file = CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (request && file != INVALID_HANDLE_VALUE &&
        HttpSendRequestW(request, L"Content-Type: application/x-www-form-urlencoded", static_cast<DWORD>(-1), nullptr, 0)) {
        std::vector<char> buffer(32768);
        for (;;) {
            DWORD read = 0, written = 0;
            if (!InternetReadFile(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) break;
            // A successful read of zero bytes marks the end of the response, and it is the only
            // way ok becomes true.
            if (read == 0) {
                ok = true;
                break;
            }
            if (!WriteFile(file, buffer.data(), read, &written, nullptr) || written != read) break;
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Closes the handles in the reverse order of their creation.
    for (HINTERNET handle : {request, connection, internet}) {
        if (handle) InternetCloseHandle(handle);
    }
    return ok;
}

// Counts every byte the client hands on, across its tries.
class FetchedBytes : public utility::IHttpDownloadSink {
public:
    // Counts every chunk across all tries, so bytes fetched again after a failed try are counted
    // twice; returning true lets the transfer go on.
    bool onDownloadProgress(const char*, int length, std::int64_t, std::int64_t) override {
        fetched += length;
        return true;
    }
    long long fetched = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: net_download_bench wininet|bare|curl|patient URL TARGET\n");
        return 2;
    }
    const std::wstring client = argv[1];
    DeleteFileW(argv[3]);
    // Each run starts with neither the target nor its .resume file present.
    DeleteFileW((std::wstring(argv[3]) + L".resume").c_str());
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    bool ok = false;
    // -1 means no count was kept: the report then falls back to the file size. paused stays 0 for
    // every client but patient.
    long long fetched = -1;
    unsigned long paused = 0;
    if (client == L"wininet") {
        utility::CHttpClient http;
        ok = http.download(argv[2], argv[3], nullptr);
    } else if (client == L"bare") {
        ok = bareWinInet(argv[2], argv[3]);
    } else if (client == L"patient") {
        utility::CHttpClient http;
        FetchedBytes counter;
        DWORD pausedMs = 0;
        // The pauses are summed here so that the report can leave them out.
        utility::RetryPolicy policy;
        // retryTransfer calls the first lambda once per attempt, and a default TransferFailure
        // reports success. Each pause is added up before http.pause waits.
        const utility::TransferFailure result = utility::retryTransfer(
            policy,
            [&] {
                if (http.download(argv[2], argv[3], &counter)) return utility::TransferFailure();
                return http.lastFailure();
            },
            [&](DWORD ms) {
                pausedMs += ms;
                return http.pause(ms);
            });
        ok = result.ok();
        fetched = counter.fetched;
        paused = pausedMs;
    } else {
        // Any client name not matched above, not only "curl", runs this downloader.
        ZKCurlDownloader curl;
        ok = curl.downloadFile(argv[3], narrow(argv[2]), nullptr);
    }
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    // For patient, seconds includes every attempt and every pause; PAUSED_MS lets the report take
    // the pauses out.
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    const long long size = fileSize(argv[3]);
    std::printf("%ls %lld %.3f %llu %lld %lu\n", client.c_str(), size, seconds,
                static_cast<unsigned long long>(memory.PeakWorkingSetSize), fetched < 0 ? size : fetched, paused);
    // The target is removed after it is measured. The exit code is 0 only when the download
    // reported success.
    DeleteFileW(argv[3]);
    return ok ? 0 : 1;
}
