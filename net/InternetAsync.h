// WinInet in asynchronous mode behind a blocking call: each step that WinInet leaves
// pending is waited for together with the client's cancel event, so a cancel ends the
// wait at once even where closing the handles does not interrupt a blocked read.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <memory>

namespace utility {

class InternetAsync {
public:
    static constexpr DWORD kBufferSize = 32768;

    InternetAsync();
    // Leaves the state to WinInet when a step is still pending (its buffer may yet be
    // written); it is freed when that step completes.
    ~InternetAsync();
    InternetAsync(const InternetAsync&) = delete;
    InternetAsync& operator=(const InternetAsync&) = delete;

    // Installs the status callback on a session handle opened with INTERNET_FLAG_ASYNC.
    [[nodiscard]] static bool attach(HINTERNET session);
    // The context value to pass when creating the connection and request handles.
    DWORD_PTR context() const;

    // Sends the request; false with the Windows error (ERROR_CANCELLED when cancelled).
    [[nodiscard]] bool send(HINTERNET request, const wchar_t* headers, DWORD& error);
    // Reads the next piece of the body into buffer(); false with the Windows error.
    [[nodiscard]] bool read(HINTERNET request, DWORD& bytes, DWORD& error);
    const char* buffer() const;

    void setCancelEvent(HANDLE cancelEvent) { cancelEvent_ = cancelEvent; }
    // The longest wait for one step; a step that takes longer fails with
    // ERROR_INTERNET_TIMEOUT (and is left to WinInet like a cancelled one).
    void setWaitLimit(DWORD milliseconds) { waitLimitMs_ = milliseconds; }

private:
    struct State;
    static void CALLBACK statusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* info, DWORD length);
    // Around each WinInet call: expect a completion, or forget it when the call finished
    // at once (WinInet may still announce it).
    void begin();
    void finishedAtOnce();
    // Waits for the pending step; false when the cancel event or the wait limit came first.
    bool wait(DWORD& result, DWORD& error);

    std::shared_ptr<State> state_;
    HANDLE cancelEvent_ = nullptr;
    DWORD waitLimitMs_ = INFINITE;
    bool pending_ = false;
};

}  // namespace utility
