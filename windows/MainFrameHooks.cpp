// The folder choice and the game step in their simplest form: a typed folder is
// stored as it stands, browsing does nothing yet, and the game step only shows its page.
#include "core/QMDownloaderModel.h"
#include "windows/MainFrameTexts.h"
#include "windows/QMDownloaderMainFrame.h"

void QMDownloaderMainFrame::changePathClac(bool, const std::wstring& folder) {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (folder == model->getInstallDir()) return;
    model->setInstallDir(folder);
    updateInstallPage();
}

void QMDownloaderMainFrame::onBrowseClicked() {}

void QMDownloaderMainFrame::startGameStep(const GameApkInfo& first) {
    selectPage(PageGame, true);
    setText(L"apkinstallprogresslabel", mainframe::uiText(L"progress_downloading_label") + L" " + first.name);
    currentGameName_ = first.name;
}

bool QMDownloaderMainFrame::onDownloadProgress(const char*, int, std::int64_t, std::int64_t) { return true; }
