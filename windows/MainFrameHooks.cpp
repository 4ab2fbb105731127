// The folder choice in its simplest form: a typed folder is stored as it stands, and
// browsing does nothing yet.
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

