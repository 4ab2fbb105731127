// One installer at a time, and the model's part of the shutdown.
#include "core/QMDownloaderModel.h"
#include "core/SingleInstance.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/UFile.h"
#include "platform/USystem.h"
#include "platform/WindowIPC.h"

namespace {
constexpr DWORD kWorkerStopMs = 1000;
}  // namespace

bool QMDownloaderModel::popupExistPwnd() {
    utility::OwnedHandle mutex = utility::usystem::createMutex(single_instance::kName, false, true);
    if (mutex) {
        instanceMutex_ = std::move(mutex);
        common::writeLog("QMDownloaderModel::popupExistPwnd", __LINE__, L"CCmdLine::popupExistPwnd not exist");
        return false;
    }
    utility::WindowIPC peer;
    if (peer.open(single_instance::kName)) peer.post(single_instance::kShowMessage, 0, 0);
    common::writeLog("QMDownloaderModel::popupExistPwnd", __LINE__, L"QMDownloaderModel::popupExistPwnd exist");
    return true;
}

bool QMDownloaderModel::shutDown() {
    retryTimer_.stop();
    instanceMutex_.reset();
    // Everything blocking is told to end first (transfers, pauses, the installer's wait),
    // so that the workers return on their own; no thread is ever cut off.
    stopping_ = true;
    if (stopEvent_) SetEvent(stopEvent_.get());
    utility::WorkerThread* const workers[] = {&configWorker_, &installWorker_, &downloadWorker_, &reportWorker_};
    for (utility::WorkerThread* worker : workers) worker->requestStop();
    configClient_.cancel();
    downloadClient1_.cancel();
    downloadClient2_.cancel();
    pictureClient_.cancel();
    // One second for all of them together, not one each.
    const DWORD started = GetTickCount();
    bool allEnded = true;
    for (utility::WorkerThread* worker : workers) {
        const DWORD spent = GetTickCount() - started;
        allEnded = worker->stop(spent < kWorkerStopMs ? kWorkerStopMs - spent : 0) && allEnded;
    }
    analyticsDisabled_ = true;
    if (utility::MainThreadDispatcher* dispatcher = utility::MainThreadDispatcher::instance()) {
        dispatcher->cancel(dispatcherOwner_);
    }
    if (allEnded) return true;
    // A worker still inside a call that would not end: the model it uses stays alive for
    // it (the process is ending).
    common::writeLog("QMDownloaderModel::uninit", __LINE__, L"a worker is still running, its model is left to it");
    return false;
}

std::wstring QMDownloaderModel::appDataDir() const {
    return seams_.appDataDir.empty() ? utility::ufile::getAppDataDir() : seams_.appDataDir;
}
