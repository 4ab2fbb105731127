// The game step in its simplest form: it only shows its page.
#include "core/QMDownloaderModel.h"
#include "windows/MainFrameTexts.h"
#include "windows/QMDownloaderMainFrame.h"

void QMDownloaderMainFrame::startGameStep(const GameApkInfo& first) {
    selectPage(PageGame, true);
    setText(L"apkinstallprogresslabel", mainframe::uiText(L"progress_downloading_label") + L" " + first.name);
    currentGameName_ = first.name;
}

bool QMDownloaderMainFrame::onDownloadProgress(const char*, int, std::int64_t, std::int64_t) { return true; }
