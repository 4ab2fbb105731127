// One installer at a time, and the model's part of the shutdown.
#include "core/QMDownloaderModel.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/UFile.h"
#include "platform/USystem.h"
#include "platform/WindowIPC.h"

namespace {
constexpr const wchar_t* kInstanceGuid = L"{2266E930-7040-4A6B-B7C8-E44663785cdd}";
constexpr UINT kShowMessage = 11123;
constexpr DWORD kWorkerStopMs = 1000;
}  // namespace

bool QMDownloaderModel::popupExistPwnd() {
    utility::OwnedHandle mutex = utility::usystem::createMutex(kInstanceGuid, false, true);
    if (mutex) {
        instanceMutex_ = std::move(mutex);
        common::writeLog("QMDownloaderModel::popupExistPwnd", __LINE__, L"CCmdLine::popupExistPwnd not exist");
        return false;
    }
    utility::WindowIPC peer;
    if (peer.open(kInstanceGuid)) peer.post(kShowMessage, 0, 0);
    common::writeLog("QMDownloaderModel::popupExistPwnd", __LINE__, L"QMDownloaderModel::popupExistPwnd exist");
    return true;
}

void QMDownloaderModel::uninit() {
    QMDownloaderModel* model = instance();
    model->retryTimer_.stop();
    model->instanceMutex_.reset();
    // Blocked transfers are ended first, so that the workers can return on their own
    // instead of being terminated inside a library.
    model->stopping_ = true;
    model->configClient_.cancel();
    model->downloadClient1_.cancel();
    model->downloadClient2_.cancel();
    model->configWorker_.stop(kWorkerStopMs);
    model->installWorker_.stop(kWorkerStopMs);
    model->downloadWorker_.stop(kWorkerStopMs);
    model->reportWorker_.stop(kWorkerStopMs);
    model->analyticsDisabled_ = true;
    if (utility::MainThreadDispatcher* dispatcher = utility::MainThreadDispatcher::instance()) {
        dispatcher->cancel(model->dispatcherOwner_);
    }
    destroyInstance();
}

std::wstring QMDownloaderModel::appDataDir() const {
    return seams_.appDataDir.empty() ? utility::ufile::getAppDataDir() : seams_.appDataDir;
}
