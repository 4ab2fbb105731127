// Where the emulator goes: an earlier installation's folder from the registry, or the
// best fixed drive (a roomy solid-state drive first) with the default sub-folder.
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/Disk.h"
#include "platform/Log.h"
#include "platform/UFile.h"

namespace {

// A text value of the game's key; the key is created when missing, as earlier
// installers did. Empty when anything fails.
std::wstring readGameValue(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, ProductConfig::kRegistryKey, &key) != ERROR_SUCCESS) return {};
    wchar_t buffer[1024] = {};
    DWORD size = 2046;  // bytes, leaving room for the terminator
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    buffer[1023] = L'\0';
    return buffer;
}

}  // namespace

std::wstring QMDownloaderModel::bestDrive(bool& ssd) const {
    return driveProbe_ ? helper::disk::getBestDrive(ssd, *driveProbe_) : helper::disk::getBestDrive(ssd);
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
        suggestedInstallDir_ = bestDrive(ssd);
        suggestedDriveIsSsd_ = ssd;
        return;
    }
    installDir_ = bestDrive(ssd) + ProductConfig::kDefaultInstallSubFolder;
    suggestedDriveIsSsd_ = ssd;
    common::writeLog("QMDownloaderModel::_calcInstallPath", __LINE__, L"get install path from MaxFreeSpace: %s",
                     installDir_.c_str());
    suggestedInstallDir_ = installDir_;
}
