// The install folder chosen on the install page: typed into "pathedit" or picked in the
// shell's folder dialog, completed and stored, then advice towards the suggested drive
// when the choice sits on a hard disk or on a drive short of room.
#include <functional>
#include <string>

#include "core/QMDownloaderModel.h"
#include "platform/Disk.h"
#include "platform/Log.h"
#include "windows/FolderDialog.h"
#include "windows/InstallFolder.h"
#include "windows/MainFrameTexts.h"
#include "windows/MessageBox.h"
#include "windows/QMDownloaderMainFrame.h"

namespace {

// Below this many free MiB the drive is too small for the emulator with a game.
constexpr double kAdviceSpaceMB = 17408;
constexpr const wchar_t* kInitialFolder = L"C:";

constexpr const wchar_t* kCoverCaption = L"提示";
constexpr const wchar_t* kCoverText =
    L"如果更改安装路径，将无法读取本地已安装的Fenrova模拟器的数据。您确定要更改吗？";
constexpr const wchar_t* kAdviceCaption = L"安装建议";
constexpr const wchar_t* kOk = L"好的";
constexpr const wchar_t* kNoThanks = L"不，谢谢";

// The label of every folder event is the openid.
void sendEvent(const wchar_t* event) {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model != nullptr) model->sendAnalyticsEvent(event, model->getOpenId());
}

std::wstring letterOf(const std::wstring& folder) { return installfolder::driveOf(folder).substr(0, 1); }

std::wstring ssdAdviceText(const std::wstring& chosen, const std::wstring& best) {
    return L"该目录位于机械硬盘 (" + letterOf(chosen) + L"盘)，可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘 (" +
           letterOf(best) + L"盘) 。需要更改吗？";
}

std::wstring spaceAdviceText(const std::wstring& target) {
    return L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的" + letterOf(target) +
           L"盘。需要更改吗？";
}

}  // namespace

void QMDownloaderMainFrame::onBrowseClicked() {
    // The click that takes the focus from "pathedit" may have opened that folder's advice
    // already: the advice comes first, and the dialog is not stacked over it.
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr || !::IsWindowEnabled(m_hWnd)) return;
    const std::wstring start = model->getRegistryInstallDir();
    if (start.empty() || start != model->getInstallDir()) {
        browseInstallFolder();
        return;
    }
    // Moving away from the earlier installation leaves its emulator data behind.
    const msg::MsgButton sure{L"确定",
                              [this] {
                                  browseInstallFolder();
                                  sendEvent(L"download_cover_sure");
                              },
                              false};
    const msg::MsgButton cancel{L"取消", [] { sendEvent(L"download_cover_cancel"); }, true};
    msg::showChoice(sure, cancel, m_hWnd, std::wstring(), kCoverCaption, kCoverText);
    sendEvent(L"download_cover_tip");
}

void QMDownloaderMainFrame::browseInstallFolder() {
    const std::wstring chosen =
        folderdialog::pickFolder(m_hWnd, mainframe::uiText(L"Label_choice_path"), kInitialFolder);
    if (!chosen.empty()) changePathClac(false, chosen);
}

void QMDownloaderMainFrame::changePathClac(bool fromEdit, const std::wstring& chosen) {
    const QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr || chosen == model->getInstallDir()) return;
    const std::wstring old = model->getInstallDir();
    applyInstallPath(chosen);
    const QMDownloaderModel::InstallSuggestion suggestion = model->suggestedInstall();
    const std::wstring& best = suggestion.folder;
    const bool bestSsd = suggestion.ssd;
    const std::wstring drive = installfolder::driveOf(chosen);

    if (!fromEdit && drive == installfolder::driveOf(old)) {
        common::writeLog("QMDownloaderMainFrame::changePathClac", __LINE__, L"same path %s", chosen.c_str());
        return;
    }
    if (best.size() > 2 && drive == installfolder::driveOf(best)) {
        common::writeLog("QMDownloaderMainFrame::changePathClac", __LINE__, L"same best path %s", chosen.c_str());
        return;
    }
    // A picked folder on a hard disk while the suggestion is a solid-state drive. Typed
    // folders are taken as meant and skip this advice.
    if (!fromEdit && bestSsd && !best.empty() && !model->drives().isSSD(drive)) {
        // Declining checks the folder again as if typed, so the space advice may follow.
        showAdvice(ssdAdviceText(chosen, best), best, L"download_ssd_selected", [this, chosen] {
            changePathClac(true, chosen);
            sendEvent(L"download_ssd_notSelect");
        });
        sendEvent(L"download_ssd_tip");
        return;
    }
    if (helper::disk::getFreeSpaceMB(drive + L"\\", model->drives()) < kAdviceSpaceMB) {
        common::writeLog("QMDownloaderMainFrame::changePathClac", __LINE__, L"left 17G %s", chosen.c_str());
        const std::wstring target = best.empty() ? old : best;
        showAdvice(spaceAdviceText(target), target, L"download_sdNotEnough_ok",
                   [] { sendEvent(L"download_sdNotEnough_not"); });
        sendEvent(L"download_sdNotEnough_tip");
    }
}

void QMDownloaderMainFrame::showAdvice(const std::wstring& text, const std::wstring& target, const wchar_t* takenEvent,
                                       const std::function<void()>& declined) {
    const msg::MsgButton take{kOk,
                              [this, target, takenEvent] {
                                  applyInstallPath(target);
                                  sendEvent(takenEvent);
                              },
                              true};
    msg::showChoiceEx(take, msg::MsgButton{kNoThanks, declined, false}, m_hWnd, std::wstring(), kAdviceCaption, text,
                      declined);
}

void QMDownloaderMainFrame::applyInstallPath(const std::wstring& folder) {
    QMDownloaderModel* model = QMDownloaderModel::instance();
    if (model == nullptr || folder == model->getInstallDir()) return;
    const std::wstring completed = installfolder::completeInstallPath(folder, model->drives());
    model->setInstallDir(completed);
    setText(L"pathedit", completed);
    updateInstallPage();
}
