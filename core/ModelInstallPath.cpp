// Where the emulator goes: an earlier installation's folder from the registry, or the
// best fixed drive (a roomy solid-state drive first) with the default sub-folder.
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "core/SafeValues.h"
#include "platform/Disk.h"
#include "platform/Log.h"
#include "platform/RegKey.h"
#include "platform/UFile.h"

namespace {

// A text value of the game's key; the key is created when missing, as earlier
// installers did. Empty when anything fails.
std::wstring readGameValue(const wchar_t* name) {
    utility::RegKey key;
    std::wstring value;
    if (key.RegOpenWide(HKEY_CURRENT_USER, ProductConfig::kRegistryKey, KEY_READ | KEY_WRITE, true) != ERROR_SUCCESS ||
        key.RegReadText(name, value) != ERROR_SUCCESS) {
        return {};
    }
    return value;
}

// For the log: the value with control characters made visible instead of breaking the line.
std::wstring printable(std::wstring text) {
    for (wchar_t& c : text) {
        if (c < 0x20 || c == 0x7F) c = L'?';
    }
    return text;
}

}  // namespace

bool QMDownloaderModel::isUsableInstallDir(const std::wstring& folder) const {
    if (!safe::isLocalFolder(folder)) return false;
    for (const std::wstring& root : drives().fixedDrives()) {
        if (!root.empty() && towupper(root[0]) == towupper(folder[0])) return true;
    }
    return false;
}

helper::disk::DriveProbe& QMDownloaderModel::drives() const {
    return seams_.driveProbe != nullptr ? *seams_.driveProbe : helper::disk::systemProbe();
}

void QMDownloaderModel::readInstalledVersion() { installedVersion_ = readGameValue(L"Version"); }

void QMDownloaderModel::_calcInstallPath() {
    if (installDir_.empty()) {
        // Any process of the user can write this value, and the elevated installer writes
        // into the folder it names: only a plain folder on a fixed local drive is taken.
        installDir_ = readGameValue(L"InstallDir");
        if (!installDir_.empty() && !isUsableInstallDir(installDir_)) {
            common::writeLog("QMDownloaderModel::_calcInstallPath", __LINE__,
                             L"install folder from the registry refused: [%s]", printable(installDir_).c_str());
            installDir_.clear();
        }
    }
    startInstallDir_ = installDir_;
    common::writeLog("QMDownloaderModel::_calcInstallPath", __LINE__, L"read from reg: path is %s",
                     startInstallDir_.c_str());
    bool ssd = false;
    if (!installDir_.empty()) {
        if (utility::ufile::isExist(installDir_ + L"\\vms\\")) existingData_ = true;
        suggestedInstallDir_ = helper::disk::getBestDrive(ssd, drives());
        suggestedDriveIsSsd_ = ssd;
        return;
    }
    installDir_ = helper::disk::getBestDrive(ssd, drives()) + ProductConfig::kDefaultInstallSubFolder;
    suggestedDriveIsSsd_ = ssd;
    common::writeLog("QMDownloaderModel::_calcInstallPath", __LINE__, L"get install path from MaxFreeSpace: %s",
                     installDir_.c_str());
    suggestedInstallDir_ = installDir_;
}
