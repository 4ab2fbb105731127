// Tests look inside the model through this: its state, its seams and its workers, by
// the names the model uses. Only tests include it; the model names it its friend.
#pragma once

#include "core/QMDownloaderModel.h"

// Binds one reference per private model member, so reads and writes through a peer reach the model
// directly and nothing is copied. A peer must not outlive the model it was built from. Its
// reference members let it be copy-constructed, as returning it by value needs, but not assigned,
// and there is no default constructor.
struct ModelPeer {
    // Members are bound in the declaration order below, whatever order this list is written in,
    // and the two orders match. A reference member left out of this list does not compile, so a
    // new model field needs a line both here and among the declarations.
    explicit ModelPeer(QMDownloaderModel& model)
        : gamePackage_(model.gamePackage_),
          configWorker_(model.configWorker_),
          configClient_(model.configClient_),
          downloadWorker_(model.downloadWorker_),
          downloadBusy_(model.downloadBusy_),
          downloadClient1_(model.downloadClient1_),
          downloadClient2_(model.downloadClient2_),
          pictureClient_(model.pictureClient_),
          installWorker_(model.installWorker_),
          reportWorker_(model.reportWorker_),
          dispatcherOwner_(model.dispatcherOwner_),
          instanceMutex_(model.instanceMutex_),
          installedVersion_(model.installedVersion_),
          startInstallDir_(model.startInstallDir_),
          installDir_(model.installDir_),
          installerSource_(model.installerSource_),
          existingData_(model.existingData_),
          openid_(model.openid_),
          stateLock_(model.stateLock_),
          backgroundReadyCallback_(model.backgroundReadyCallback_),
          url_(model.url_),
          spareUrl_(model.spareUrl_),
          version_(model.version_),
          versionShow_(model.versionShow_),
          retryTimer_(model.retryTimer_),
          lastProgressTick_(model.lastProgressTick_),
          percent_(model.percent_),
          lastDownloadFailure_(model.lastDownloadFailure_),
          downloadRate_(model.downloadRate_),
          downloadTotal_(model.downloadTotal_),
          languageStrings_(model.languageStrings_),
          gamePackages_(model.gamePackages_),
          analytics_(model.analytics_),
          analyticsDisabled_(model.analyticsDisabled_),
          landscapeLoadingUrl_(model.landscapeLoadingUrl_),
          portraitLoadingUrl_(model.portraitLoadingUrl_),
          emulatorTitle_(model.emulatorTitle_),
          adSupport_(model.adSupport_),
          appToRun_(model.appToRun_),
          appStore_(model.appStore_),
          customerServiceLink_(model.customerServiceLink_),
          shortcutName_(model.shortcutName_),
          shortcutIconUrl_(model.shortcutIconUrl_),
          cleanModel_(model.cleanModel_),
          heapSize_(model.heapSize_),
          rootSetting_(model.rootSetting_),
          generateIcon_(model.generateIcon_),
          backgroundUrl_(model.backgroundUrl_),
          downloadState_(model.downloadState_),
          stopping_(model.stopping_),
          stopEvent_(model.stopEvent_),
          clickId_(model.clickId_),
          suggestedInstallDir_(model.suggestedInstallDir_),
          suggestedDriveIsSsd_(model.suggestedDriveIsSsd_),
          dud5Version_(model.dud5Version_),
          dud5VersionShow_(model.dud5VersionShow_),
          dud5Url_(model.dud5Url_),
          dud5SpareUrl_(model.dud5SpareUrl_),
          lastInstallFailure_(model.lastInstallFailure_),
          seams_(model.seams_) {}

    // decltype of a member named through its class gives the member's declared type, so each
    // reference carries that exact type, const included. A member that is itself a reference
    // collapses to the same reference type.
    decltype(QMDownloaderModel::gamePackage_)& gamePackage_;
    decltype(QMDownloaderModel::configWorker_)& configWorker_;
    decltype(QMDownloaderModel::configClient_)& configClient_;
    decltype(QMDownloaderModel::downloadWorker_)& downloadWorker_;
    decltype(QMDownloaderModel::downloadBusy_)& downloadBusy_;
    decltype(QMDownloaderModel::downloadClient1_)& downloadClient1_;
    decltype(QMDownloaderModel::downloadClient2_)& downloadClient2_;
    decltype(QMDownloaderModel::pictureClient_)& pictureClient_;
    decltype(QMDownloaderModel::installWorker_)& installWorker_;
    decltype(QMDownloaderModel::reportWorker_)& reportWorker_;
    decltype(QMDownloaderModel::dispatcherOwner_)& dispatcherOwner_;
    decltype(QMDownloaderModel::instanceMutex_)& instanceMutex_;
    decltype(QMDownloaderModel::installedVersion_)& installedVersion_;
    decltype(QMDownloaderModel::startInstallDir_)& startInstallDir_;
    decltype(QMDownloaderModel::installDir_)& installDir_;
    decltype(QMDownloaderModel::installerSource_)& installerSource_;
    decltype(QMDownloaderModel::existingData_)& existingData_;
    decltype(QMDownloaderModel::openid_)& openid_;
    // Bound like every other member; reaching any field through the peer runs none of the model's
    // own code, so any ordering the model keeps around its state is left for the test to keep.
    decltype(QMDownloaderModel::stateLock_)& stateLock_;
    decltype(QMDownloaderModel::backgroundReadyCallback_)& backgroundReadyCallback_;
    decltype(QMDownloaderModel::url_)& url_;
    decltype(QMDownloaderModel::spareUrl_)& spareUrl_;
    decltype(QMDownloaderModel::version_)& version_;
    decltype(QMDownloaderModel::versionShow_)& versionShow_;
    decltype(QMDownloaderModel::retryTimer_)& retryTimer_;
    decltype(QMDownloaderModel::lastProgressTick_)& lastProgressTick_;
    decltype(QMDownloaderModel::percent_)& percent_;
    decltype(QMDownloaderModel::lastDownloadFailure_)& lastDownloadFailure_;
    decltype(QMDownloaderModel::downloadRate_)& downloadRate_;
    decltype(QMDownloaderModel::downloadTotal_)& downloadTotal_;
    decltype(QMDownloaderModel::languageStrings_)& languageStrings_;
    decltype(QMDownloaderModel::gamePackages_)& gamePackages_;
    decltype(QMDownloaderModel::analytics_)& analytics_;
    decltype(QMDownloaderModel::analyticsDisabled_)& analyticsDisabled_;
    decltype(QMDownloaderModel::landscapeLoadingUrl_)& landscapeLoadingUrl_;
    decltype(QMDownloaderModel::portraitLoadingUrl_)& portraitLoadingUrl_;
    decltype(QMDownloaderModel::emulatorTitle_)& emulatorTitle_;
    decltype(QMDownloaderModel::adSupport_)& adSupport_;
    decltype(QMDownloaderModel::appToRun_)& appToRun_;
    decltype(QMDownloaderModel::appStore_)& appStore_;
    decltype(QMDownloaderModel::customerServiceLink_)& customerServiceLink_;
    decltype(QMDownloaderModel::shortcutName_)& shortcutName_;
    decltype(QMDownloaderModel::shortcutIconUrl_)& shortcutIconUrl_;
    decltype(QMDownloaderModel::cleanModel_)& cleanModel_;
    decltype(QMDownloaderModel::heapSize_)& heapSize_;
    decltype(QMDownloaderModel::rootSetting_)& rootSetting_;
    decltype(QMDownloaderModel::generateIcon_)& generateIcon_;
    decltype(QMDownloaderModel::backgroundUrl_)& backgroundUrl_;
    decltype(QMDownloaderModel::downloadState_)& downloadState_;
    decltype(QMDownloaderModel::stopping_)& stopping_;
    decltype(QMDownloaderModel::stopEvent_)& stopEvent_;
    decltype(QMDownloaderModel::clickId_)& clickId_;
    decltype(QMDownloaderModel::suggestedInstallDir_)& suggestedInstallDir_;
    decltype(QMDownloaderModel::suggestedDriveIsSsd_)& suggestedDriveIsSsd_;
    decltype(QMDownloaderModel::dud5Version_)& dud5Version_;
    decltype(QMDownloaderModel::dud5VersionShow_)& dud5VersionShow_;
    decltype(QMDownloaderModel::dud5Url_)& dud5Url_;
    decltype(QMDownloaderModel::dud5SpareUrl_)& dud5SpareUrl_;
    decltype(QMDownloaderModel::lastInstallFailure_)& lastInstallFailure_;
    // Assigning through a field here assigns the model's own member, so a test can set seams_
    // before it drives the model, as far as that member's type allows assignment.
    decltype(QMDownloaderModel::seams_)& seams_;
};

// inside(model).url_ = ...: the model's own field, for a test to set or read.
inline ModelPeer inside(QMDownloaderModel* model) { return ModelPeer(*model); }
