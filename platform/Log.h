// The installer's diagnostic log: one UTF-8 line per record in "downloader.log".
// Callers format on their own thread and never touch the disk; one writer thread
// moves the pending text to the file in batches.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace common {

// The one log call: qualified function name, source line, wide printf format
// ("%s" takes a wide string), arguments. Never fails towards the caller.
void writeLog(const char* function, int line, const wchar_t* format, ...);

// Installs the file sink and creates the main-thread task dispatcher. Call once,
// on the UI thread, at start-up.
void initLog();

// Starts the process-wide writer for the path. Does nothing for an empty path or
// when a writer already runs.
void openLog(const std::wstring& path);

// Writes what is pending now and waits (at most timeoutMs) until it is on disk.
// Called once before the process exits so that the last lines are not lost.
void flushLog(DWORD timeoutMs = 1000);

using LogSinkFn = void (*)(const char* function, int line, const wchar_t* text);

constexpr std::size_t kMessageChars = 8192;      // formatted message, with its terminator
constexpr std::size_t kRecordBytes = 10240;      // UTF-8 message buffer and whole record
constexpr std::size_t kFlushThreshold = 10240;   // pending bytes that wake the writer
constexpr DWORD kFlushIntervalMs = 500;
constexpr unsigned long long kCutSize = 52428800ULL;  // 50 MiB
constexpr unsigned long long kKeepSize = 2097152ULL;  // the last 2 MiB survive a cut

// One record being assembled on the caller's stack: header, message, CR LF, in a
// fixed array. A record that does not fit fails whole.
class LogStream {
public:
    LogStream(const char* function, int line);
    LogStream(const char* function, int line, const SYSTEMTIME& time, DWORD threadId);
    void append(const char* bytes, std::size_t count);
    void finish();  // appends CR LF
    bool failed() const { return failed_; }
    const char* data() const { return buffer_; }
    std::size_t size() const { return size_; }

private:
    void writeHeader(const char* function, int line, const SYSTEMTIME& time, DWORD threadId);
    char buffer_[kRecordBytes];
    std::size_t size_ = 0;
    bool failed_ = false;
};

// Owns the log file. The process-wide writer is created by openLog and lives until
// exit; tests make their own on other paths.
class LogWriter {
public:
    explicit LogWriter(std::wstring path);
    ~LogWriter();  // stops and joins the thread; the process-wide writer is never destroyed
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void start();
    // Takes a finished record; drops it when more than the threshold is pending.
    // Returns whether it was accepted.
    bool append(const char* record, std::size_t size);
    // Asks the thread to write now and waits until the pending text is on disk.
    bool flush(DWORD timeoutMs);

private:
    void run();
    void openFile();
    void writePending();
    void cutIfTooLarge();

    const std::wstring path_;
    const std::size_t threshold_ = kFlushThreshold;
    std::string pending_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::thread thread_;
    HANDLE file_ = INVALID_HANDLE_VALUE;  // owned by the writer thread
    bool stop_ = false;
    bool flushRequested_ = false;
    unsigned long long flushedGeneration_ = 0;
    unsigned long long requestedGeneration_ = 0;
};

}  // namespace common
