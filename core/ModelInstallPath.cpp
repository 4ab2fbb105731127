// Where the emulator goes: an earlier installation's folder from the registry, or the
// best fixed drive (a roomy solid-state drive first) with the default sub-folder.
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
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

}  // namespace

helper::disk::DriveProbe& QMDownloaderModel::drives() const {
    return seams_.driveProbe != nullptr ? *seams_.driveProbe : helper::disk::systemProbe();
}

void QMDownloaderModel::readInstalledVersion() { installedVersion_ = readGameValue(L"Version"); }

void QMDownloaderModel::_calcInstallPath() {
    if (installDir_.empty()) installDir_ = readGameValue(L"InstallDir");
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
