/*
 * Runs the emulator start on worker_ and posts finish to the main thread. A shared Link connects
 * the worker task, the deadline timer and this object. finish runs done at most once, and only
 * while the link is still attached.
 */
#include "windows/PlayerLaunch.h"

#include <utility>

#include "core/QMDownloaderModel.h"
#include "platform/ComApartment.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Runable.h"

PlayerLaunch::~PlayerLaunch() { detach(); }

void PlayerLaunch::finish(const std::shared_ptr<Link>& link) {
    std::function<void()> done;
    {
        std::lock_guard<std::mutex> hold(link->lock);
        // Both the worker's post and the deadline reach this check, and finished lets only the
        // first of them through.
        if (!link->attached || link->finished) return;
        link->finished = true;
        done = std::move(link->done);
    }
    if (done) done();
}

void PlayerLaunch::start(const void* dispatcherKey, const std::wstring& program, const std::wstring& arguments,
                         std::function<void()> done, unsigned waitMs) {
    // Stopping an ended worker with a zero wait frees its thread for a new start. A worker that
    // still runs keeps its thread, so the start runs inline below.
    if (worker_.hasThread() && !worker_.isRunning()) (void)worker_.stop(0);  // ended: only its thread is let go
    auto link = std::make_shared<Link>();
    link->done = std::move(done);
    if (!worker_.hasThread()) {
        Runable* task = makeFunctionRunable([link, dispatcherKey, program, arguments] {
            {
                const utility::ComApartment com;
                QMDownloaderModel::runPlayerProgram(program, arguments);
            }
            (void)utility::postToMainThread(dispatcherKey, makeFunctionRunable([link] { finish(link); }));
        });
        if (worker_.start(task)) {
            detach();
            link_ = link;
            deadline_.start(waitMs, makeFunctionRunable([this, link] {
                // Stopped first so the deadline fires only once.
                deadline_.stop();
                {
                    std::lock_guard<std::mutex> hold(link->lock);
                    if (!link->attached || link->finished) return;  // handed over in time
                }
                common::writeLog("PlayerLaunch::start", __LINE__, L"the emulator's start still runs, the run ends");
                finish(link);
            }));
            return;
        }
        // The thread did not start, so the task is released and the start runs inline.
        task->release();
    }
    common::writeLog("PlayerLaunch::start", __LINE__, L"no thread for the emulator's start, it runs here");
    QMDownloaderModel::runPlayerProgram(program, arguments);
    finish(link);
}

void PlayerLaunch::detach() {
    deadline_.stop();
    if (!link_) return;
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->attached = false;
}
