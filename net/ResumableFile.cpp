/*
 * A download target is driven through prepare, an optional open, start when the response head
 * arrives, write for each chunk, and completed at the end. prepare reads the .resume record and
 * the bytes on disk to choose where to continue. start holds the server's answer against that
 * record and then continues, reports the file whole, restarts from zero or refuses. offset_ is
 * where this transfer began, size_ the bytes in the file now, and total_ the whole size.
 */
#include "net/ResumableFile.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/UFile.h"

namespace utility {

namespace {

std::string readSmallFile(const std::wstring& path) {
    ufile::File file;
    // Records are a few short lines, so a missing or larger file gives an empty text, which parse
    // into a fresh record rejects. The text is cut to the bytes actually read.
    if (!file.openRead(path) || file.size() > 4096) return {};
    std::string text(file.size(), '\0');
    text.resize(file.read(text.data(), file.size()));
    return text;
}

void removeIfThere(const std::wstring& path) {
    if (ufile::isExist(path) && !ufile::removeFile(path)) {
        common::writeLog("utility::ResumableFile", __LINE__, L"cannot remove %s", path.c_str());
    }
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    // The trailing separator is kept: "C:\dl\a.zip" gives "C:\dl\", and a bare name gives the
    // current folder ".".
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
}

}  // namespace

ResumableFile::ResumableFile(std::wstring path, std::int64_t diskQuota) : path_(std::move(path)), quota_(diskQuota) {}

bool ResumableFile::readRecord(const std::wstring& path, Record& record) {
    return Record::parse(readSmallFile(recordPath(path)), record);
}

bool ResumableFile::writeRecord() const {
    const std::string text = record_.text();
    ufile::File file;
    return file.create(recordPath(path_)) && file.write(text.data(), static_cast<DWORD>(text.size()));
}

bool ResumableFile::isResumable(const std::wstring& path) {
    Record record;
    const long long size = ufile::File::sizeOf(path);
    // The file must hold strictly fewer bytes than the record names, so a complete file is not
    // resumable. holdsBytesFrom below accepts one.
    return readRecord(path, record) && record.continueAt(size) > 0 && size < record.size;
}

bool ResumableFile::holdsBytesFrom(const std::wstring& path, const std::string& source) {
    Record record;
    const long long size = ufile::File::sizeOf(path);
    return readRecord(path, record) && record.continueAt(size) > 0 && record.source == source;
}

void ResumableFile::dropRecord(const std::wstring& path) { removeIfThere(recordPath(path)); }

std::int64_t ResumableFile::prepare(bool resume) {
    record_ = Record();
    offset_ = 0;
    total_ = -1;
    const long long size = ufile::File::sizeOf(path_);
    // An empty source_ accepts any recorded address, while a set one must match it exactly.
    if (resume && readRecord(path_, record_) && record_.continueAt(size) > 0 &&
        (source_.empty() || record_.source == source_)) {
        offset_ = record_.continueAt(size);
        total_ = record_.size;
    } else {
        // parse may have filled some fields of record_ before the checks failed, so a refused
        // record is cleared whole.
        record_ = Record();
    }
    size_ = offset_;
    return offset_;
}

std::string ResumableFile::ifRange() const {
    // Bytes are only continued under a strong entity tag (prepare).
    if (!record_.etag.empty() && record_.etag.compare(0, 2, "W/") != 0) return record_.etag;
    return {};
}

bool ResumableFile::open() {
    if (file_.isOpen()) return true;
    if (!file_.openAt(path_, offset_)) return false;
    size_ = offset_;
    return true;
}

bool ResumableFile::sameFile(const HttpResponseHead& head) const {
    if (head.rangeTotal != record_.size) return false;
    // The part must say it is of the same version: no tag is no proof.
    if (head.etag != record_.etag) return false;
    if (!record_.lastModified.empty() && !head.lastModified.empty() && head.lastModified != record_.lastModified) {
        return false;
    }
    return true;
}

ResumableFile::Start ResumableFile::startOver(TransferFailure& failure, const wchar_t* why) {
    common::writeLog("utility::ResumableFile::start", __LINE__, L"%s, %s starts over", why, path_.c_str());
    file_.close();
    discard(path_);
    record_ = Record();
    offset_ = size_ = 0;
    total_ = -1;
    // This is reported as a transient server failure so a retrying caller tries again. With file
    // and record gone, that try can only start from zero.
    failure.cause = FailureCause::kServerFailing;
    failure.transient = true;
    return Start::kRefused;
}

bool ResumableFile::roomFor(std::int64_t bytes, std::int64_t reclaimed, TransferFailure& failure) const {
    std::int64_t free = reclaimed;
    if (quota_ >= 0) {
        // With a quota, the room is what the file may still grow by plus the bytes the transfer
        // overwrites. E.g. quota 1000, size_ 400, a 900-byte whole body: 400 + 600 = 1000 is
        // enough.
        free += quota_ - size_;
    } else {
        ULARGE_INTEGER available = {};
        if (!GetDiskFreeSpaceExW(folderOf(path_).c_str(), &available, nullptr, nullptr)) return true;  // unknown: try
        // Capped at 2^62 - 1 so the cast to a signed count stays positive with room for adding
        // reclaimed.
        free += static_cast<std::int64_t>(std::min<ULONGLONG>(available.QuadPart, 0x3FFFFFFFFFFFFFFFull));
    }
    if (bytes <= free) return true;
    common::writeLog("utility::ResumableFile::start", __LINE__, L"not enough disk space for %s: %lld bytes needed, %lld free",
                     path_.c_str(), static_cast<long long>(bytes), static_cast<long long>(free));
    failure.cause = FailureCause::kDiskFull;
    failure.transient = false;
    failure.systemError = ERROR_DISK_FULL;
    return false;
}

ResumableFile::Start ResumableFile::start(const HttpResponseHead& head, TransferFailure& failure) {
    failure.status = head.status;
    if (head.status == 206) {
        // A part is accepted only when something was to be continued, it starts exactly at
        // offset_, and sameFile ties it to the record. Anything else discards the bytes.
        if (offset_ <= 0 || head.rangeStart != offset_ || !sameFile(head)) {
            return startOver(failure, L"the server sent another part or another file");
        }
        if (!roomFor(total_ - offset_, 0, failure) || !open()) {
            // roomFor fills failure itself, so an ok failure here means open failed and the system
            // error describes it.
            if (failure.ok()) failure = failureFromWinInet(GetLastError());
            return Start::kRefused;
        }
        return Start::kWrite;
    }
    if (head.status == 416) {
        // A request for the byte just past a complete file: the record's size equals the offset,
        // and the server's total, if given, agrees, so nothing is missing.
        if (offset_ > 0 && offset_ == record_.size && (head.rangeTotal < 0 || head.rangeTotal == offset_)) {
            return Start::kComplete;
        }
        return startOver(failure, L"the range was refused");
    }
    if (head.status < 200 || head.status > 299) {
        failure = failureFromStatus(head.status, head.retryAfterSeconds);
        return Start::kRefused;
    }
    // A whole body: the server ignored the range, the file changed, or there was no range.
    if (offset_ > 0) {
        common::writeLog("utility::ResumableFile::start", __LINE__, L"whole file sent, %s starts over", path_.c_str());
    }
    const std::int64_t total = head.fileSize();
    // An unknown size skips the room check. The old bytes count as reclaimed because the whole
    // body replaces them.
    if (total >= 0 && !roomFor(total, size_, failure)) return Start::kRefused;
    offset_ = size_ = 0;
    total_ = total;
    // With the bytes gone, an old record would vouch for the wrong content.
    removeIfThere(recordPath(path_));
    file_.close();
    if (!file_.openAt(path_, 0)) {
        failure = failureFromWinInet(GetLastError());
        return Start::kRefused;
    }
    record_ = Record();
    // A record is written only for a known positive size. It takes whatever tag came, but
    // continueAt later refuses to continue under an empty or weak one.
    if (total_ > 0) {
        record_.size = total_;
        record_.etag = head.etag;
        record_.lastModified = head.lastModified;
        record_.source = source_;
        if (!writeRecord()) {
            common::writeLog("utility::ResumableFile::start", __LINE__, L"resume record not written for %s", path_.c_str());
        }
    }
    return Start::kWrite;
}

bool ResumableFile::write(const char* data, std::size_t size, TransferFailure& failure) {
    std::size_t allowed = size;
    // Only the bytes that fit the quota are written. E.g. quota 1000, size_ 900 and a 300-byte
    // chunk write 100, leaving size_ at 1000 before failing.
    if (quota_ >= 0) allowed = static_cast<std::size_t>(std::clamp<std::int64_t>(quota_ - size_, 0, static_cast<std::int64_t>(size)));
    bool ok = allowed == 0 || file_.write(data, static_cast<DWORD>(allowed));
    // A write cut short by the quota has no system error, so it is reported as ERROR_DISK_FULL,
    // which failureFromWinInet maps to kDiskFull.
    DWORD error = ok ? ERROR_DISK_FULL : GetLastError();
    if (ok) size_ += static_cast<std::int64_t>(allowed);
    if (ok && allowed == size) return true;
    failure = failureFromWinInet(error);
    if (failure.cause == FailureCause::kDiskFull) {
        common::writeLog("utility::ResumableFile::write", __LINE__, L"disk full while writing %s, %lld bytes kept",
                         path_.c_str(), static_cast<long long>(size_));
    } else {
        common::writeLog("utility::ResumableFile::write", __LINE__, L"write to %s failed: %d", path_.c_str(),
                         static_cast<int>(error));
    }
    return false;
}

void ResumableFile::completed() {
    file_.close();
    // A kept record lets holdsBytesFrom later recognise the complete file by its address.
    if (!keepRecord_) removeIfThere(recordPath(path_));
}

void ResumableFile::discard(const std::wstring& path) {
    removeIfThere(path);
    removeIfThere(recordPath(path));
}

}  // namespace utility
