#include "net/InternetAsync.h"

#include <map>
#include <mutex>

namespace utility {

struct InternetAsync::State {
    HANDLE completed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD result = 0;
    DWORD error = 0;
    DWORD read = 0;
    bool expecting = false;  // a step has been started and its completion not yet seen
    bool done = false;       // the pending step has completed
    bool abandoned = false;  // the transfer stopped waiting for it
    char buffer[kBufferSize];
    ~State() {
        if (completed) CloseHandle(completed);
    }
};

namespace {

// The contexts handed to WinInet are only looked up in this table, never followed as
// pointers: a callback that comes after its transfer ended finds nothing. A state whose
// step was abandoned stays here, alive, until that step completes.
std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}
std::map<DWORD_PTR, std::shared_ptr<void>>& table() {
    static std::map<DWORD_PTR, std::shared_ptr<void>> entries;
    return entries;
}
}  // namespace

InternetAsync::InternetAsync() : state_(std::make_shared<State>()) {}

DWORD_PTR InternetAsync::context() const { return reinterpret_cast<DWORD_PTR>(state_.get()); }

InternetAsync::~InternetAsync() {
    std::lock_guard<std::mutex> guard(tableLock());
    if (pending_ && !state_->done) {
        state_->abandoned = true;  // the callback drops the entry when the step completes
    } else {
        table().erase(context());
    }
}

bool InternetAsync::attach(HINTERNET session) {
    return InternetSetStatusCallbackW(session, statusCallback) != INTERNET_INVALID_STATUS_CALLBACK;
}

const char* InternetAsync::buffer() const { return state_->buffer; }

void CALLBACK InternetAsync::statusCallback(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD) {
    if (status != INTERNET_STATUS_REQUEST_COMPLETE || !info) return;
    std::lock_guard<std::mutex> guard(tableLock());
    auto found = table().find(context);
    if (found == table().end()) return;
    auto* state = static_cast<State*>(found->second.get());
    if (!state->expecting) return;  // a step that finished at once may still be announced
    state->expecting = false;
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    state->result = static_cast<DWORD>(result->dwResult);
    state->error = result->dwError;
    state->done = true;
    if (state->abandoned) {
        table().erase(found);
        return;
    }
    SetEvent(state->completed);
}

bool InternetAsync::wait(DWORD& result, DWORD& error) {
    const HANDLE handles[2] = {state_->completed, cancelEvent_};
    const DWORD count = cancelEvent_ ? 2 : 1;
    const DWORD started = GetTickCount();
    for (;;) {
        DWORD limit = INFINITE;
        if (waitLimitMs_ != INFINITE) {
            const DWORD spent = GetTickCount() - started;
            limit = spent >= waitLimitMs_ ? 0 : waitLimitMs_ - spent;
        }
        const DWORD which = WaitForMultipleObjects(count, handles, FALSE, limit);
        std::lock_guard<std::mutex> guard(tableLock());
        if (which == WAIT_OBJECT_0 && state_->done) {
            pending_ = false;
            state_->done = false;
            result = state_->result;
            error = state_->error;
            return true;
        }
        if (which == WAIT_TIMEOUT) {
            error = ERROR_INTERNET_TIMEOUT;
            return false;
        }
        if (which != WAIT_OBJECT_0) {
            error = ERROR_CANCELLED;
            return false;
        }
        // A signal left over from a step that finished at once: the event is never reset
        // (each reset is a server round trip under Wine), so such a signal is skipped here.
    }
}

void InternetAsync::begin() {
    std::lock_guard<std::mutex> guard(tableLock());
    std::shared_ptr<void>& slot = table()[context()];
    if (!slot) slot = state_;
    state_->expecting = true;
    state_->done = false;
}

void InternetAsync::finishedAtOnce() {
    std::lock_guard<std::mutex> guard(tableLock());
    state_->expecting = false;
    state_->done = false;
}

bool InternetAsync::send(HINTERNET request, const wchar_t* headers, DWORD& error) {
    begin();
    if (HttpSendRequestW(request, headers, static_cast<DWORD>(-1), nullptr, 0)) {
        finishedAtOnce();
        return true;
    }
    error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        finishedAtOnce();
        return false;
    }
    pending_ = true;
    DWORD result = 0;
    if (!wait(result, error)) return false;
    return result != 0;
}

bool InternetAsync::read(HINTERNET request, DWORD& bytes, DWORD& error) {
    state_->read = 0;
    begin();
    if (InternetReadFile(request, state_->buffer, kBufferSize, &state_->read)) {
        finishedAtOnce();
        bytes = state_->read;
        return true;
    }
    error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        finishedAtOnce();
        return false;
    }
    pending_ = true;
    DWORD result = 0;
    if (!wait(result, error) || !result) return false;
    bytes = state_->read;
    return true;
}

}  // namespace utility
