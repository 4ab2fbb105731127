// Whether an installer file on disk may be used: the signature test before it is run,
// and the size test of the alternative ".curl" download.
#include "BuildSettings.h"
#include "core/InstallerSignature.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/UFile.h"

namespace {
constexpr DWORD kSmallestInstaller = 0x400000;  // 4 MiB; anything smaller is a broken download
}

bool QMDownloaderModel::checkInstallerSignature(const std::wstring& path) {
    utility::ufile::File file;
    if (!file.openRead(path)) {
        common::writeLog("QMDownloaderModel::checkInstallerSignature", __LINE__, L"installer not opened: %d, file %s",
                         static_cast<int>(GetLastError()), path.c_str());
        return false;
    }
    return checkInstallerSignature(file, path);
}

bool QMDownloaderModel::checkInstallerSignature(utility::ufile::File& file, const std::wstring& path) {
    // Downloaded code is run elevated: an intact signature is not enough, the signer must
    // be trusted by this machine and be the emulator's publisher.
    return acceptInstallerSignature(signature::verifyFile(file, path, signature::expectedPublisher()), path);
}

bool QMDownloaderModel::acceptInstallerSignature(const signature::Result& result, const std::wstring& path) {
    if (!result.trusted()) {
        common::writeLog("QMDownloaderModel::checkInstallerSignature", __LINE__,
                         L"installer refused: %s (0x%x), signer [%s] issued by [%s], file %s",
                         signature::verdictName(result.verdict), static_cast<unsigned>(result.status),
                         result.signer.c_str(), result.issuer.c_str(), path.c_str());
        sendAnalyticsEvent(L"download_signError", openid_ + L"_" + signature::verdictName(result.verdict));
        return false;
    }
    return true;
}

bool QMDownloaderModel::isInstallPackageIsRight() const {
    const std::wstring path = ProductConfig::instance().installerPath(getInstallDir(), getVersion()) + L".curl";
    if (!utility::ufile::isExist(path)) {
        common::writeLog("isInstallPackageIsRight", __LINE__, L"not exist");
        return false;
    }
    utility::ufile::File file;
    if (file.openRead(path) && file.size() < kSmallestInstaller) {
        common::writeLog("isInstallPackageIsRight", __LINE__, L"tool small");
        return false;
    }
    return true;
}
