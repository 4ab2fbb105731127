/*
 * Runs the signature check of a file on a worker thread and posts the result back as a main-thread
 * task. A shared Link records whether a receiver still wants the verdict. Both the worker's
 * closure and the posted task hold a copy of the Link, so it outlives this object. detach, also
 * run by the destructor, clears the flag under the same lock.
 */
#include "windows/InstallerCheck.h"

#include <utility>

#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Runable.h"

InstallerCheck::~InstallerCheck() { detach(); }

bool InstallerCheck::start(const void* dispatcherKey, const std::wstring& path, Verdict done) {
    // A thread that has ended must still be released before the worker can take a new task.
    if (worker_.hasThread()) {
        if (worker_.isRunning()) {
            common::writeLog("InstallerCheck::start", __LINE__, L"a check is still running, %s", path.c_str());
            return false;
        }
        (void)worker_.stop(0);  // ended: only its thread is let go
    }
    // Copied into the closures so the worker and the posted task keep the Link alive after this
    // object is gone.
    std::shared_ptr<Link> link = link_;
    Runable* task = makeFunctionRunable([link, dispatcherKey, path, done = std::move(done)] {
        const signature::Result result = signature::verifyFile(path, signature::expectedPublisher());
        // Holding the lock while posting keeps detach from completing between the check and the
        // post.
        std::lock_guard<std::mutex> hold(link->lock);
        if (!link->attached) return;
        // Checked again when it runs: the window may go between this post and that.
        (void)utility::postToMainThread(dispatcherKey, makeFunctionRunable([link, done, result] {
                                            if (link->attached) done(result);
                                        }));
    });
    if (!worker_.start(task)) {
        // The worker did not take the task, so it is released here.
        task->release();
        common::writeLog("InstallerCheck::start", __LINE__, L"check not started, %s", path.c_str());
        return false;
    }
    return true;
}

void InstallerCheck::detach() {
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->attached = false;
}
