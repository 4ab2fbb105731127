// The target of a download that may continue where an earlier one stopped. The bytes on
// disk are kept only together with a small record beside them (path + ".resume") naming
// the file they belong to: its address, size and strong entity tag. The next try asks for
// the rest; a server that ignores the range or whose file changed gets a clean restart,
// and bytes without a strong entity tag (a date or a weak tag cannot tell two versions
// apart) or from another address are never continued. Checks the room on the drive
// before writing and names a full disk as such.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "net/HttpResponseHead.h"
#include "net/ResumeRecord.h"
#include "net/TransferFailure.h"
#include "platform/File.h"

namespace utility {

class ResumableFile {
public:
    enum class Start { kWrite, kComplete, kRefused };

    // diskQuota >= 0 stands in for the drive's free room: the file may hold at most that
    // many bytes (tests fill a "disk" this way); -1 asks the drive.
    explicit ResumableFile(std::wstring path, std::int64_t diskQuota = -1);
    // The address the bytes come from (empty: not recorded, not compared) and whether a
    // whole file keeps its record; both before prepare.
    void setSource(std::string source) { source_ = std::move(source); }
    void setKeepRecord(bool keep) { keepRecord_ = keep; }
    ResumableFile(const ResumableFile&) = delete;
    ResumableFile& operator=(const ResumableFile&) = delete;

    // Looks at what an earlier transfer left; returns the offset to continue at (0 when
    // nothing can be continued or resume is false).
    std::int64_t prepare(bool resume);
    std::int64_t offset() const { return offset_; }
    // The validator for If-Range, empty when the record has none.
    std::string ifRange() const;
    // Opens the file before any request, keeping the bytes to continue.
    [[nodiscard]] bool open();

    // The response's head arrived: continue the file, replace it, or refuse the body.
    Start start(const HttpResponseHead& head, TransferFailure& failure);
    [[nodiscard]] bool write(const char* data, std::size_t size, TransferFailure& failure);
    void close() { file_.close(); }

    const std::wstring& path() const { return path_; }
    std::int64_t size() const { return size_; }       // bytes in the file now
    std::int64_t total() const { return total_; }     // the whole file's size; -1 unknown
    std::int64_t newBytes() const { return size_ - offset_ > 0 ? size_ - offset_ : 0; }

    // The download ended well: the record goes (unless it is to be kept).
    void completed();
    // Every byte the record names is there (or the size was never known).
    bool isWhole() const { return total_ < 0 || size_ == total_; }

    static std::wstring recordPath(const std::wstring& path) { return path + L".resume"; }
    // True when a later try can continue the file: a record and fewer bytes than it names.
    static bool isResumable(const std::wstring& path);
    // Bytes of that address that can be continued, or the whole file its record names.
    static bool holdsBytesFrom(const std::wstring& path, const std::string& source);
    // Removes the record alone.
    static void dropRecord(const std::wstring& path);
    // Removes the file and its record.
    static void discard(const std::wstring& path);

private:
    using Record = ResumeRecord;
    static bool readRecord(const std::wstring& path, Record& record);
    bool writeRecord() const;
    bool sameFile(const HttpResponseHead& head) const;
    // reclaimed: bytes of the file that the transfer replaces.
    bool roomFor(std::int64_t bytes, std::int64_t reclaimed, TransferFailure& failure) const;
    Start startOver(TransferFailure& failure, const wchar_t* why);

    std::wstring path_;
    std::int64_t quota_;
    std::string source_;
    bool keepRecord_ = false;
    ufile::File file_;
    Record record_;
    std::int64_t offset_ = 0;
    std::int64_t size_ = 0;
    std::int64_t total_ = -1;
};

}  // namespace utility
