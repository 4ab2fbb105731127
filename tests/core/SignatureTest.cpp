// Only an intact installer signed by the expected publisher through a trusted chain may
// run; the ".curl" size test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "CoreTestSupport.h"
#include "BuildSettings.h"
#include "core/EmbeddedSignature.h"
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
void tamperedCopy(const TempDir& dir) {
    std::string bytes = testing_support::readFile(standin(L"standin_installer.exe"));
    bytes[bytes.size() / 3] ^= 0x5A;
    testing_support::writeFile(dir.file(L"tampered.exe"), bytes);
}

}  // namespace

TEST(InstallerSignature, OnlyTheValidPublisherSignatureIsTrusted) {
    TempDir dir;
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer.exe"), dir.file(L"valid.exe")));
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer_unsigned.exe"), dir.file(L"unsigned.exe")));
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer_rogue.exe"), dir.file(L"rogue.exe")));
    tamperedCopy(dir);
    const Case cases[] = {
        {L"valid.exe", signature::Verdict::Trusted},
        {L"unsigned.exe", signature::Verdict::NoEmbeddedSignature},
        {L"tampered.exe", signature::Verdict::NotVerified},
        // Same subject name, but self-signed: only the chain tells it apart.
        {L"rogue.exe", signature::Verdict::UntrustedChain},
        {L"missing.exe", signature::Verdict::NotOpened},
    };
    QMDownloaderModel* model = QMDownloaderModel::instance();
    for (const Case& c : cases) {
        const signature::Result result = signature::verifyFile(dir.file(c.name), settings::kExpectedPublisher);
        EXPECT_EQ(result.verdict, c.expected) << c.name << " " << std::hex << result.status;
        EXPECT_EQ(model->checkInstallerSignature(dir.file(c.name)), c.expected == signature::Verdict::Trusted)
            << c.name;
    }
    EXPECT_EQ(signature::verifyFile(dir.file(L"valid.exe"), settings::kExpectedPublisher).signer,
              L"Velmarok Testbed Publisher");
    EXPECT_EQ(signature::verifyFile(dir.file(L"rogue.exe"), settings::kExpectedPublisher).signer,
              L"Velmarok Testbed Publisher");
    // A trusted signature from someone else.
    EXPECT_EQ(signature::verifyFile(dir.file(L"valid.exe"), L"ZKPlayer Network Technology Co., Ltd.").verdict,
              signature::Verdict::WrongPublisher);
    QMDownloaderModel::destroyInstance();
}

// The publisher's certificate has expired: a signature time-stamped while it was valid
// still holds, one without a time stamp or stamped after the expiry does not.
TEST(InstallerSignature, TimeStampedSignaturesOutliveTheirCertificate) {
    const struct {
        const wchar_t* name;
        signature::Verdict expected;
        bool timestamped;
    } cases[] = {
        {L"standin_installer_expired_ts.exe", signature::Verdict::Trusted, true},
        {L"standin_installer_expired.exe", signature::Verdict::UntrustedChain, false},
        {L"standin_installer_expired_late_ts.exe", signature::Verdict::UntrustedChain, true},
    };
    for (const auto& c : cases) {
        const signature::Result result = signature::verifyFile(standin(c.name), settings::kExpectedPublisher);
        EXPECT_EQ(result.verdict, c.expected) << c.name << " " << std::hex << result.status;
        EXPECT_EQ(result.timestamped, c.timestamped) << c.name;
    }
    // A time stamp does not vouch for an untrusted signer: changing the signed bytes of the
    // stamped copy still fails.
    TempDir dir;
    std::string bytes = testing_support::readFile(standin(L"standin_installer_expired_ts.exe"));
    bytes[bytes.size() / 3] ^= 0x5A;
    testing_support::writeFile(dir.file(L"tampered.exe"), bytes);
    EXPECT_EQ(signature::verifyFile(dir.file(L"tampered.exe"), settings::kExpectedPublisher).verdict,
              signature::Verdict::NotVerified);
}

// The check reads the open file only (the path just names it), and nobody can replace,
// change or delete the file while it is held for the start.
TEST(InstallerSignature, WhatIsCheckedIsTheOpenFile) {
    TempDir dir;
    const std::wstring valid = dir.file(L"valid.exe"), rogue = dir.file(L"rogue.exe");
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer.exe"), valid));
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer_rogue.exe"), rogue));
    utility::ufile::File held;
    ASSERT_TRUE(held.openRead(valid));
    EXPECT_EQ(signature::verifyFile(held, rogue, settings::kExpectedPublisher).verdict, signature::Verdict::Trusted);
    EXPECT_FALSE(MoveFileExW(rogue.c_str(), valid.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(valid.c_str()));
    EXPECT_FALSE(MoveFileW(valid.c_str(), dir.file(L"moved.exe").c_str()));
    EXPECT_FALSE(testing_support::writeFile(valid, "MZ"));
    held.close();
    utility::ufile::File other;
    ASSERT_TRUE(other.openRead(rogue));
    EXPECT_EQ(signature::verifyFile(other, valid, settings::kExpectedPublisher).verdict,
              signature::Verdict::UntrustedChain);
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

// The certificate table's PKCS#7 element is handed on bare, cut to the length its DER
// header declares; a declared length that does not fit the table refuses the signature
// (near 4 GiB it used to wrap around to a few bytes on the 32-bit build).
TEST(EmbeddedSignature, TheDeclaredLengthMustFitTheTable) {
    TempDir dir;
    const std::string signedBytes = testing_support::readFile(standin(L"standin_installer.exe"));
    ASSERT_GT(signedBytes.size(), 0x200u);
    auto dword = [&](std::size_t at) {
        DWORD value = 0;
        memcpy(&value, signedBytes.data() + at, sizeof(value));
        return value;
    };
    const std::size_t optional = dword(0x3C) + 4 + sizeof(IMAGE_FILE_HEADER);
    const bool plus = (dword(optional) & 0xFFFF) == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const std::size_t directories = plus ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                         : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    const std::size_t directory =
        optional + directories + IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(IMAGE_DATA_DIRECTORY);
    const std::size_t der = dword(directory) + 8;  // after dwLength, wRevision, wCertificateType
    ASSERT_EQ(static_cast<unsigned char>(signedBytes[der]), 0x30);
    ASSERT_EQ(static_cast<unsigned char>(signedBytes[der + 1]), 0x82);  // two length bytes follow

    const struct {
        const char* header;  // the element's first six bytes
        bool read;
        std::size_t size;
    } cases[] = {
        {"\x30\x84\x00\x00\x00\x10", true, 6 + 16},
        {"\x30\x84\xFF\xFF\xFF\xFF", false, 0},
        {"\x30\x84\xFF\xFF\xFF\xFA", false, 0},
        {"\x30\x80\x00\x00\x00\x00", false, 0},
    };
    for (const auto& c : cases) {
        std::string bytes = signedBytes;
        bytes.replace(der, 6, c.header, 6);
        const std::wstring path = dir.file(L"changed.exe");
        testing_support::writeFile(path, bytes);
        utility::ufile::File file;
        ASSERT_TRUE(file.openRead(path));
        std::string pkcs7;
        DWORD status = 1;
        EXPECT_EQ(signature::readEmbeddedSignature(file, pkcs7, status), c.read) << std::hex << int(c.header[2]);
        if (c.read) {
            EXPECT_EQ(pkcs7.size(), c.size);
            EXPECT_EQ(status, 0u);
        } else {
            EXPECT_EQ(status, static_cast<DWORD>(TRUST_E_NOSIGNATURE));
        }
    }
}
