/*
 * Each call to writeLog formats its message on the caller's stack and passes it to the sink that
 * initLog installs. fileSink turns the message into one UTF-8 record and hands it to the
 * process-wide LogWriter, but only once openLog has created that writer; records made before then
 * are built and then dropped. The writer collects records in pending_ under its mutex. Its thread
 * writes the batch when it wakes: at the threshold, on a flush request, at stop, or every
 * kFlushIntervalMs. After writing, it cuts the file once the file grows too large.
 */
#include "platform/Log.h"

#include "platform/MainThreadDispatcher.h"
#include "platform/NoFollow.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace common {
namespace {

// Stays null until initLog runs, so writeLog returns at once before then.
LogSinkFn g_sink = nullptr;
LogWriter* g_writer = nullptr;  // created by openLog, intentionally never destroyed
std::mutex g_openMutex;

void fileSink(const char* function, int line, const wchar_t* text) {
    LogStream stream(function, line);
    // The text is used as it stands: it is never a format a second time.
    // Not codec::toUtf8: a record allocates nothing, and a text too long is dropped whole.
    char utf8[kRecordBytes] = {};
    int count = 0;
    // An empty text skips the conversion: count stays 0 and the record holds only the header and
    // CR LF.
    if (text[0] != L'\0') {
        count = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, static_cast<int>(sizeof(utf8)),
                                    nullptr, nullptr);
        if (count <= 0) return;  // does not fit into the conversion buffer: dropped whole
        // With a length of -1, WideCharToMultiByte counts the terminator, so for L"ab" it returns
        // 3 and 2 bytes are appended.
        --count;                 // without the terminator
    }
    // If the header and the text together exceed kRecordBytes, the stream fails and the record is
    // never handed over.
    stream.append(utf8, static_cast<std::size_t>(count));
    // The pointer is read once, so the null check and the call below use the same writer.
    LogWriter* writer = g_writer;
    if (writer == nullptr) return;
    stream.finish();
    // The result of append is ignored, so a record refused because too much is pending is lost
    // silently.
    if (!stream.failed()) writer->append(stream.data(), stream.size());
}

}  // namespace


void writeLog(const char* function, int line, const wchar_t* format, ...) {
    LogSinkFn sink = g_sink;
    if (sink == nullptr || format == nullptr) return;
    wchar_t message[kMessageChars] = {};
    va_list args;
    va_start(args, format);
    // The runtime's own formatter: "%s" takes a wide string here. A longer message is
    // cut at 8191 characters.
    _vsnwprintf(message, kMessageChars - 1, format, args);
    va_end(args);
    message[kMessageChars - 1] = L'\0';
    // A null function name becomes "", so the header's %s is never given a null pointer.
    sink(function != nullptr ? function : "", line, message);
}



void initLog() {
    g_sink = &fileSink;
    // g_sink is set first, so a failure while creating the dispatcher already reaches the sink.
    // The dispatcher's window belongs to the thread that calls this function.
    utility::MainThreadDispatcher::install();
}

void openLog(const std::wstring& path) {
    // With the mutex held, concurrent calls create at most one writer.
    std::lock_guard<std::mutex> lock(g_openMutex);
    if (path.empty() || g_writer != nullptr) return;
    auto* writer = new LogWriter(path);
    // The thread starts before g_writer is published, so every record that fileSink hands over
    // meets a running thread.
    writer->start();
    g_writer = writer;
}

void flushLog(DWORD timeoutMs) {
    // Before openLog has run, this does nothing.
    if (g_writer != nullptr) g_writer->flush(timeoutMs);
}

// ---- LogStream ----

LogStream::LogStream(const char* function, int line) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    writeHeader(function, line, now, GetCurrentThreadId());
}

LogStream::LogStream(const char* function, int line, const SYSTEMTIME& time, DWORD threadId) {
    writeHeader(function, line, time, threadId);
}

void LogStream::writeHeader(const char* function, int line, const SYSTEMTIME& t, DWORD threadId) {
    int n = std::snprintf(buffer_, sizeof(buffer_), "%02d-%02d\t%02d:%02d:%02d.%03d\t%04d\t%s\t(%d):",
                          t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                          static_cast<int>(threadId), function, line);
    // snprintf returns the length it needed, so n >= sizeof(buffer_) means the header was cut
    // short; the whole record then fails.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof(buffer_)) {
        failed_ = true;
        size_ = 0;
        return;
    }
    size_ = static_cast<std::size_t>(n);
}

void LogStream::append(const char* bytes, std::size_t count) {
    if (failed_) return;
    // The test is written against the free space, so size_ + count is never computed and cannot
    // overflow.
    if (count > sizeof(buffer_) - size_) {
        failed_ = true;
        return;
    }
    std::memcpy(buffer_ + size_, bytes, count);
    size_ += count;
}

// CR LF must fit as well: a text that exactly fills the buffer fails here.
void LogStream::finish() { append("\r\n", 2); }

// ---- LogWriter ----

LogWriter::LogWriter(std::wstring path) : path_(std::move(path)) {}

LogWriter::~LogWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stop_ is set under the lock so that run's wait predicate sees it. The thread writes what
        // is still pending before it exits.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The file is closed only after the join, because the thread uses it until then.
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void LogWriter::start() { thread_ = std::thread(&LogWriter::run, this); }

bool LogWriter::append(const char* record, std::size_t size) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The test is >, not >=, so up to threshold plus one record can be pending: 10240 pending
        // bytes still accept a record, 10241 refuse it.
        if (pending_.size() > threshold_) return false;
        pending_.append(record, size);
        wake = pending_.size() >= threshold_;
    }
    if (wake) wake_.notify_one();
    return true;
}

bool LogWriter::flush(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Without a thread nobody would ever reach the target, so the call fails at once.
    if (!thread_.joinable()) return false;
    // Each flush gets its own number. It returns true once run has finished a pass that started at
    // or after that number, and false on timeout.
    const unsigned long long target = ++requestedGeneration_;
    flushRequested_ = true;
    wake_.notify_one();
    return written_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return flushedGeneration_ >= target; });
}

void LogWriter::openFile() {
    // The log lives in the user's roaming folder, which the user's unelevated programs can
    // change: a link planted there must not make this elevated process write elsewhere.
    file_ = utility::ufile::createNoFollow(path_, GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL);
    if (file_ == INVALID_HANDLE_VALUE) return;
    unsigned char bom[2] = {};
    DWORD read = 0;
    // A file shorter than two bytes, or one that cannot be read, falls through and is appended to.
    if (ReadFile(file_, bom, 2, &read, nullptr) && read == 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
        // A UTF-16 log left by an older installer: start the UTF-8 log empty.
        SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(file_);
        return;
    }
    LARGE_INTEGER zero = {};
    // Otherwise writing continues at the end, so lines from earlier runs are kept.
    SetFilePointerEx(file_, zero, nullptr, FILE_END);
}

void LogWriter::writePending() {
    if (pending_.empty()) return;
    if (file_ != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // Called with mutex_ held, so appending callers wait while the batch is written. pending_
        // is cleared even when no file is open, which drops the text.
        WriteFile(file_, pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr);
        FlushFileBuffers(file_);
    }
    pending_.clear();
}

void LogWriter::cutIfTooLarge() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER zero = {}, pos = {};
    if (!SetFilePointerEx(file_, zero, &pos, FILE_CURRENT)) return;
    // The current position is used as the size; after writes, it is the end of the file.
    if (static_cast<unsigned long long>(pos.QuadPart) < kCutSize) return;
    std::vector<char> tail(kKeepSize, 0);
    LARGE_INTEGER from;
    // For example, pos 52428800 gives from 50331648. Because pos >= kCutSize > kKeepSize, from is
    // never negative.
    from.QuadPart = pos.QuadPart - static_cast<LONGLONG>(kKeepSize);
    DWORD read = 0;
    if (!SetFilePointerEx(file_, from, nullptr, FILE_BEGIN) ||
        !ReadFile(file_, tail.data(), static_cast<DWORD>(kKeepSize), &read, nullptr)) {
        // When the read fails, the pointer goes back to the end, the file stays whole, and the cut
        // is tried again on the next pass.
        SetFilePointerEx(file_, zero, nullptr, FILE_END);
        return;
    }
    SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN);
    SetEndOfFile(file_);
    DWORD written = 0;
    // The file is emptied and the tail is rewritten at the start, leaving the pointer after it so
    // that new lines follow the kept text.
    WriteFile(file_, tail.data(), read, &written, nullptr);
    FlushFileBuffers(file_);
}

void LogWriter::run() {
    openFile();  // outside the lock: a refused link is logged, which appends
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        // After a timeout the pass runs anyway, so small batches reach the disk within
        // kFlushIntervalMs.
        wake_.wait_for(lock, std::chrono::milliseconds(kFlushIntervalMs), [&] {
            return stop_ || flushRequested_ || pending_.size() >= threshold_;
        });
        // This number is taken under the same lock as flush, so every record appended before a
        // counted flush is already in pending_.
        const unsigned long long generation = requestedGeneration_;
        flushRequested_ = false;
        writePending();
        cutIfTooLarge();
        flushedGeneration_ = generation;
        written_.notify_all();
        // The loop breaks only after a final write, so lines appended before destruction still
        // reach the file.
        if (stop_) break;
    }
}

}  // namespace common
