// Only an intact installer signed by the expected publisher through a trusted chain may
// run; the ".curl" size test.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "BuildSettings.h"
#include "core/InstallerSignature.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

using core_test::standin;
using testing_support::TempDir;

namespace {

struct Case {
    const wchar_t* name;
    signature::Verdict expected;
};

// A signed copy with one byte changed inside the program's code.
std::wstring tamperedCopy(const TempDir& dir) {
    std::string bytes = testing_support::readFile(standin(L"standin_installer.exe"));
    bytes[bytes.size() / 3] ^= 0x5A;
    const std::wstring path = dir.file(L"tampered.exe");
    testing_support::writeFile(path, bytes);
    return path;
}

}  // namespace

TEST(InstallerSignature, OnlyTheValidPublisherSignatureIsTrusted) {
    TempDir dir;
    const std::wstring valid = dir.file(L"valid.exe"), unsigned_ = dir.file(L"unsigned.exe"),
                       rogue = dir.file(L"rogue.exe");
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer.exe"), valid));
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer_unsigned.exe"), unsigned_));
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer_rogue.exe"), rogue));
    const std::wstring tampered = tamperedCopy(dir);

    const signature::Result good = signature::verifyFile(valid, settings::kExpectedPublisher);
    EXPECT_EQ(good.verdict, signature::Verdict::Trusted) << std::hex << good.status;
    EXPECT_EQ(good.signer, L"Velmarok Testbed Publisher");

    EXPECT_EQ(signature::verifyFile(unsigned_, settings::kExpectedPublisher).verdict,
              signature::Verdict::NoEmbeddedSignature);
    EXPECT_EQ(signature::verifyFile(tampered, settings::kExpectedPublisher).verdict,
              signature::Verdict::NotVerified);
    // Same subject name, but self-signed: only the chain tells it apart.
    const signature::Result bad = signature::verifyFile(rogue, settings::kExpectedPublisher);
    EXPECT_EQ(bad.verdict, signature::Verdict::UntrustedChain);
    EXPECT_EQ(bad.signer, L"Velmarok Testbed Publisher");
    // A trusted signature from someone else.
    EXPECT_EQ(signature::verifyFile(valid, L"ZKPlayer Network Technology Co., Ltd.").verdict,
              signature::Verdict::WrongPublisher);
    EXPECT_EQ(signature::verifyFile(dir.file(L"missing.exe"), settings::kExpectedPublisher).verdict,
              signature::Verdict::NoEmbeddedSignature);

    QMDownloaderModel* model = QMDownloaderModel::instance();
    EXPECT_TRUE(model->checkInstallerSignature(valid));
    EXPECT_FALSE(model->checkInstallerSignature(unsigned_));
    EXPECT_FALSE(model->checkInstallerSignature(tampered));
    EXPECT_FALSE(model->checkInstallerSignature(rogue));
    QMDownloaderModel::destroyInstance();
}

TEST(InstallerSignature, CurlDownloadMustReachFourMebibytes) {
    TempDir dir;
    QMDownloaderModel::destroyInstance();
    QMDownloaderModel* model = QMDownloaderModel::instance();
    model->installDir_ = dir.path();
    model->version_ = L"9.0.1";
    const std::wstring curl = ProductConfig::instance().installerPath(dir.path(), L"9.0.1") + L".curl";
    EXPECT_FALSE(isInstallPackageIsRight());  // not there
    ASSERT_TRUE(testing_support::writeFile(curl, std::string(4194303, 'x')));
    EXPECT_FALSE(isInstallPackageIsRight());
    ASSERT_TRUE(testing_support::writeFile(curl, std::string(4194304, 'x')));
    EXPECT_TRUE(isInstallPackageIsRight());
    QMDownloaderModel::destroyInstance();
}
