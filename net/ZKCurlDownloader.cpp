#include "net/ZKCurlDownloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "net/CurlPeerCheck.h"
#include "platform/Log.h"

namespace {

constexpr long kConnectTimeoutMs = 8000;
constexpr long kMemoryTimeoutMs = 8000;
constexpr long kPostTimeoutMs = 10000;  // a server that accepts and then stalls ends here
constexpr curl_off_t kFileSpeedCap = 20971520;  // 20 MiB per second
constexpr long kFileMaxRedirects = 5;
constexpr char kFormType[] = "Content-Type: application/x-www-form-urlencoded";
constexpr char kJsonType[] = "Content-Type:application/json;charset=UTF-8";

std::wstring fromCodePage(const char* text, UINT codePage) {
    if (!text || !*text) return {};
    const int count = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, text, -1, wide.data(), count);
    wide.resize(static_cast<std::size_t>(count - 1));
    return wide;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

HeaderList buildHeaders(const char* contentType, const std::list<std::string>& headers) {
    curl_slist* list = curl_slist_append(nullptr, contentType);
    for (const std::string& line : headers) {
        if (!list) break;
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            list = nullptr;
            break;
        }
        list = longer;
    }
    return HeaderList(list);
}

// The growing answer of the memory operations.
struct MemoryBlock {
    char* data = nullptr;
    std::size_t size = 0;
    const char* function = "";
    ~MemoryBlock() { std::free(data); }
};

std::size_t appendToBlock(char* chunk, std::size_t size, std::size_t count, void* userdata) {
    auto* block = static_cast<MemoryBlock*>(userdata);
    std::size_t bytes = size * count;
    if (count != 0 && bytes / count != size) bytes = std::numeric_limits<std::size_t>::max();
    std::size_t wanted = block->size + bytes;
    if (wanted < block->size) wanted = std::numeric_limits<std::size_t>::max();
    char* grown = wanted == std::numeric_limits<std::size_t>::max()
                      ? nullptr
                      : static_cast<char*>(std::realloc(block->data, wanted == 0 ? 1 : wanted));
    if (!grown) {
        common::writeLog(block->function, __LINE__, L"not enough memory error %d", GetLastError());
        return 0;
    }
    block->data = grown;
    std::memcpy(block->data + block->size, chunk, bytes);
    block->size += bytes;
    return bytes;
}

std::size_t WriteMemoryCallback(char* chunk, std::size_t size, std::size_t count, void* userdata) {
    static_cast<MemoryBlock*>(userdata)->function = "WriteMemoryCallback";
    return appendToBlock(chunk, size, count, userdata);
}

std::size_t WriteMemoryCallbackPost(char* chunk, std::size_t size, std::size_t count, void* userdata) {
    static_cast<MemoryBlock*>(userdata)->function = "WriteMemoryCallbackPost";
    return appendToBlock(chunk, size, count, userdata);
}

std::size_t writeFileCallback(char* chunk, std::size_t size, std::size_t count, void* userdata) {
    const HANDLE file = static_cast<HANDLE>(userdata);
    const std::size_t bytes = size * count;
    if (count != 0 && bytes / count != size) return 0;
    std::size_t done = 0;
    while (done < bytes) {  // WriteFile takes a 32-bit count; libcurl's chunks are far smaller
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes - done, 0x40000000));
        DWORD written = 0;
        if (!WriteFile(file, chunk + done, part, &written, nullptr) || written != part) return 0;
        done += part;
    }
    return bytes;
}

int progressCallback(void* userdata, curl_off_t total, curl_off_t downloaded, curl_off_t, curl_off_t) {
    static_cast<CurlProgressThrottle*>(userdata)->onProgress(static_cast<double>(total),
                                                              static_cast<double>(downloaded), GetTickCount());
    return 0;
}

// The options every operation sets: redirects followed, the peer verified, no connection
// kept for later, no signals.
void setCommonOptions(CURL* curl, const std::string& url) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    utility::requireVerifiedPeer(curl);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
}

// Shared tail of the two memory operations.
bool performIntoAnswer(CURL* curl, MemoryBlock& block, std::string& answer, const char* function) {
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        common::writeLog(function, __LINE__, L"curl download error %s",
                         fromCodePage(curl_easy_strerror(code), CP_ACP).c_str());
        return false;
    }
    common::writeLog(function, __LINE__, L"curl download sucess %d", static_cast<int>(block.size));
    answer.assign(block.data ? block.data : "", block.size);
    return true;
}

}  // namespace

void CurlProgressThrottle::onProgress(double total, double downloaded, DWORD now) {
    if (total > -0.1 && total < 0.1) return;
    if (static_cast<DWORD>(now - lastReport_) <= 1000) return;
    lastReport_ = now;
    if (!progress_) return;
    int percent = static_cast<int>(downloaded / total * 100.0);
    if (percent >= 100) percent = 99;
    progress_(percent, downloaded, total);
}

bool ZKCurlDownloader::downloadMemory(const std::string& url, std::string& answer,
                                      const std::list<std::string>& headers) {
    common::writeLog("ZKCurlDownloader::downloadMemory", __LINE__, L"ZKCurlDownloader::downloadMemory start");
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        common::writeLog("ZKCurlDownloader::downloadMemory", __LINE__, L"curl init error");
        return false;
    }
    MemoryBlock block;
    HeaderList list = buildHeaders(kFormType, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &block);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kMemoryTimeoutMs);
    setCommonOptions(curl.get(), url);
    return performIntoAnswer(curl.get(), block, answer, "ZKCurlDownloader::downloadMemory");
}

bool ZKCurlDownloader::postRequest(const std::string& body, std::string& answer, const std::string& url,
                                   const std::list<std::string>& headers) {
    common::writeLog("ZKCurlDownloader::postRequest", __LINE__, L"ZKCurlDownloader::postRequest start");
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        common::writeLog("ZKCurlDownloader::postRequest", __LINE__, L"curl init error");
        return false;
    }
    MemoryBlock block;
    HeaderList list = buildHeaders(kJsonType, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteMemoryCallbackPost);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &block);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kPostTimeoutMs);
    setCommonOptions(curl.get(), url);
    return performIntoAnswer(curl.get(), block, answer, "ZKCurlDownloader::postRequest");
}

bool ZKCurlDownloader::downloadFile(const std::wstring& path, const std::string& url, ProgressFunction progress) {
    common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"ZKCurlDownloader::downloadfile start");
    EasyHandle curl(curl_easy_init());
    if (!curl) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl init error");
        return false;
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"openfile error path : %s. %d", path.c_str(),
                         GetLastError());
        return false;
    }
    CurlProgressThrottle throttle(std::move(progress));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeFileCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, static_cast<void*>(file));
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, kFileMaxRedirects);
    curl_easy_setopt(curl.get(), CURLOPT_MAX_RECV_SPEED_LARGE, kFileSpeedCap);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &throttle);
    setCommonOptions(curl.get(), url);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"download error %s",
                         fromCodePage(curl_easy_strerror(code), CP_UTF8).c_str());
    }
    CloseHandle(file);
    if (code != CURLE_OK) {
        common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl download file error %s",
                         fromCodePage(curl_easy_strerror(code), CP_ACP).c_str());
        return false;
    }
    common::writeLog("ZKCurlDownloader::downloadFile", __LINE__, L"curl download  file sucess");
    return true;
}
