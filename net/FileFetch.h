// One file fetched to disk, the same way for every caller. The bytes arrive in a partial
// file (a name no finished file has) with their resume record, by the web client's or
// libcurl's patient attempts, and take the target's name only when whole. Bytes that
// cannot be continued (another address, another version, a record that does not match
// its file) go when the fetch begins; bytes that can be continued wait for a later
// attempt or run. Which attempts are made, in which order and with which log lines, is
// the caller's.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "net/CHttpClient.h"
#include "net/DownloadOptions.h"
#include "net/TransferFailure.h"
#include "net/ZKCurlDownloader.h"

namespace utility {

class FileFetch {
public:
    FileFetch(std::wstring target, std::wstring partial);
    FileFetch(const FileFetch&) = delete;
    FileFetch& operator=(const FileFetch&) = delete;

    // libcurl's attempts end when the flag is set (the web client ends through its own
    // cancel). The flag must outlive the fetch.
    void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    // Before the first attempt: what lies under the partial name stays only when it can
    // be continued from this address.
    void begin(const std::wstring& url);
    // The kept bytes go: the next attempt fetches the whole file.
    void restart() { discard(); }

    // One patient attempt into the partial file.
    [[nodiscard]] TransferFailure byWebClient(CHttpClient& client, const std::wstring& url,
                                              IHttpDownloadSink* progress);
    [[nodiscard]] TransferFailure byCurl(const std::wstring& url, const ZKCurlDownloader::ProgressFunction& progress,
                                         const std::function<bool(DWORD)>& pause);

    // Whether the last successful attempt built on bytes kept from before it.
    bool continued() const { return continued_; }
    // After a successful attempt: the whole file takes the target's name (replacing what
    // is there). When that fails nothing is deleted: the file stays whole under the
    // partial name with its record, and the next fetch finds it complete.
    [[nodiscard]] bool finish();
    // After the last attempt failed: the bytes stay only when the last address can
    // continue them (or they are whole and only failed to take their name).
    void giveUp();
    // The partial file and its record go.
    void discard();

    const std::wstring& target() const { return target_; }
    const std::wstring& partial() const { return partial_; }

private:
    DownloadOptions options(const std::wstring& url) const;
    bool holdsBytesFrom(const std::wstring& url) const;

    std::wstring target_;
    std::wstring partial_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::wstring source_;  // the address of the last attempt
    bool continued_ = false;
};

// The partial file of a fetch from url into folder: prefix, a digest of the address and
// ".tmp". Named after the address, so that a later run finds the bytes whatever name its
// finished file gets.
std::wstring partialPathFor(const std::wstring& folder, const std::wstring& prefix, const std::wstring& url);
// Removes what earlier fetches of ours left in folder (prefix*.tmp, and the ".resume" and
// ".curl" files beside finished or partial ones), except keep and its record.
void removeStalePartials(const std::wstring& folder, const std::wstring& prefix, const std::wstring& keep);

}  // namespace utility
