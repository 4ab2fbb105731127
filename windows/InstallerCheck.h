// The signature check of an installer that another program downloaded (the older
// helpers' WM_DOWNLOAD_END): reading and hashing the whole file takes longer than a
// frame, so it runs on a thread of its own and the verdict comes back as a main-thread
// task. The window may close meanwhile without waiting: once detached, the verdict is
// dropped, and the thread ends on its own.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/InstallerSignature.h"
#include "platform/WorkerThread.h"

class InstallerCheck {
public:
    using Verdict = std::function<void(const signature::Result&)>;

    InstallerCheck() = default;
    ~InstallerCheck();
    InstallerCheck(const InstallerCheck&) = delete;
    InstallerCheck& operator=(const InstallerCheck&) = delete;

    // Main thread: checks path and runs done with the result on the main thread, as a task
    // posted under dispatcherKey. False (logged) while an earlier check still runs or when
    // no thread can be started; done then never runs.
    [[nodiscard]] bool start(const void* dispatcherKey, const std::wstring& path, Verdict done);

    // Main thread: no verdict is delivered any more. Never waits.
    void detach();

private:
    struct Link {
        std::mutex lock;
        bool attached = true;  // under lock
    };
    std::shared_ptr<Link> link_ = std::make_shared<Link>();
    utility::WorkerThread worker_;
};
