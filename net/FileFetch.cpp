/*
 * Downloads a file under a partial name and gives it its target name only once it is whole. begin
 * checks whether the partial bytes and their record came from the same address, and discards them
 * if not. byWebClient and byCurl each run one patient download into the partial file, with a
 * record tagged with the URL and kept after success. finish moves the file and only then drops the
 * record, while giveUp keeps usable bytes for a later try. partialPathFor names partial files by
 * URL digest, and removeStalePartials deletes other leftovers with the same prefix.
 */
#include "net/FileFetch.h"

#include "net/Md5.h"
#include "net/PatientDownload.h"
#include "net/ResumableFile.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/TextCodec.h"
#include "platform/UFile.h"

namespace utility {

namespace {

bool endsWith(const std::wstring& text, const wchar_t* tail) {
    const std::wstring end(tail);
    // The comparison ignores case, so "A.TMP" ends with ".tmp".
    return text.size() >= end.size() && _wcsicmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

std::wstring inFolder(const std::wstring& folder, const std::wstring& name) {
    // An empty folder yields the bare name.
    if (folder.empty() || folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

}  // namespace

FileFetch::FileFetch(std::wstring target, std::wstring partial) : target_(std::move(target)), partial_(std::move(partial)) {}

DownloadOptions FileFetch::options(const std::wstring& url) const {
    DownloadOptions options;
    options.source = codec::toUtf8(url);
    // The record goes only once the file has its name (finish).
    options.keepRecord = true;
    return options;
}

bool FileFetch::holdsBytesFrom(const std::wstring& url) const {
    // Whole but not yet moved counts too: the next range finds it complete.
    return ResumableFile::holdsBytesFrom(partial_, codec::toUtf8(url));
}

void FileFetch::begin(const std::wstring& url) {
    continued_ = false;
    source_ = url;
    if (holdsBytesFrom(url)) {
        common::writeLog("utility::FileFetch::begin", __LINE__, L"continuing %s (%lld bytes kept)", partial_.c_str(),
                         static_cast<long long>(ufile::File::sizeOf(partial_)));
        return;
    }
    // Another address, another version or a record that does not match: of no use.
    if (ufile::isExist(partial_) || ufile::isExist(ResumableFile::recordPath(partial_))) {
        common::writeLog("utility::FileFetch::begin", __LINE__, L"kept bytes not usable, %s removed", partial_.c_str());
    }
    discard();
}

TransferFailure FileFetch::byWebClient(CHttpClient& client, const std::wstring& url, IHttpDownloadSink* progress) {
    source_ = url;
    const bool kept = holdsBytesFrom(url);
    const TransferFailure failure = patientDownload(client, url, partial_, progress, options(url));
    // Set only when the try succeeded and bytes from this address were already there before it
    // began.
    continued_ = failure.ok() && kept;
    return failure;
}

TransferFailure FileFetch::byCurl(const std::wstring& url, const ZKCurlDownloader::ProgressFunction& progress,
                                  const std::function<bool(DWORD)>& pause) {
    source_ = url;
    const bool kept = holdsBytesFrom(url);
    const TransferFailure failure = patientCurlDownload(partial_, codec::toAnsi(url), progress, pause, options(url), cancel_);
    continued_ = failure.ok() && kept;
    return failure;
}

bool FileFetch::finish() {
    // If the move fails, both the file and its record stay, so holdsBytesFrom still finds them for
    // the next try.
    if (!ufile::moveFile(partial_, target_, ufile::kMoveReplaceAllowCopy)) {
        common::writeLog("utility::FileFetch::finish", __LINE__, L"%s not moved to %s, kept whole for the next try",
                         partial_.c_str(), target_.c_str());
        return false;
    }
    // The record is dropped only after the move, so a partial file is never left without its
    // record.
    ResumableFile::dropRecord(partial_);
    return true;
}

void FileFetch::giveUp() {
    // source_ is the address of the last begin or download try.
    if (holdsBytesFrom(source_)) {
        common::writeLog("utility::FileFetch::giveUp", __LINE__, L"%s kept for a later try", partial_.c_str());
        return;
    }
    discard();
}

void FileFetch::discard() { ResumableFile::discard(partial_); }

std::wstring partialPathFor(const std::wstring& folder, const std::wstring& prefix, const std::wstring& url) {
    // The name is the first 16 hex digits of the MD5 of the UTF-8 URL. With prefix "pkg", it is
    // "pkg", then those 16 digits, then ".tmp"; the same URL always maps to the same name.
    const std::wstring digest = codec::fromUtf8(Md5::hex(codec::toUtf8(url)).substr(0, 16));
    return inFolder(folder, prefix + digest + L".tmp");
}

void removeStalePartials(const std::wstring& folder, const std::wstring& prefix, const std::wstring& keep) {
    const std::wstring keepRecord = ResumableFile::recordPath(keep);
    for (const std::wstring& name : ufile::listFiles(folder, prefix + L"*")) {
        // Only files with the prefix and a .tmp, .resume or .curl ending are removed. The kept
        // file and its record are skipped, with names compared case-insensitively.
        const bool ours = endsWith(name, L".tmp") || endsWith(name, L".resume") || endsWith(name, L".curl");
        const std::wstring path = inFolder(folder, name);
        if (!ours || _wcsicmp(path.c_str(), keep.c_str()) == 0 || _wcsicmp(path.c_str(), keepRecord.c_str()) == 0) {
            continue;
        }
        common::writeLog("utility::removeStalePartials", __LINE__, L"left by an earlier download, removed: %s",
                         path.c_str());
        if (!ufile::removeFile(path)) {
            // Logged by removeFile; a file still in use stays until a later run.
        }
    }
}

}  // namespace utility
