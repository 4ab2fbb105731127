// Only an intact installer signed by the expected publisher through a trusted chain may
// run; the ".curl" size test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CoreTestSupport.h"
#include "BuildSettings.h"
#include "core/EmbeddedSignature.h"
#include "core/InstallerSignature.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

using core_test::standin;
using testing_support::TempDir;

namespace {

struct Case {
    const wchar_t* name;
    signature::Verdict expected;
};

// The certificate table's place and size in a PE file's bytes.
struct TableEntry {
    std::size_t at;  // offset of the directory entry (address, then size)
    std::uint32_t address, size;
};
TableEntry certificateTable(const std::string& bytes) {
    const auto u32 = [&](std::size_t at) { return *reinterpret_cast<const std::uint32_t*>(bytes.data() + at); };
    const std::size_t pe = u32(0x3C);
    const bool pe32 = *reinterpret_cast<const std::uint16_t*>(bytes.data() + pe + 24) == 0x10B;
    const std::size_t entry = pe + 24 + (pe32 ? 96 : 112) + 4 * 8;
    return {entry, u32(entry), u32(entry + 4)};
}
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// A signed copy with something beside the signature the digest does not cover: inside
// the certificate table after the signature blob (the blob's and the table's lengths
// grown to hold it), or after the table at the end of the file.
std::string withPayload(const std::string& signedBytes, bool insideTable) {
    std::string bytes = signedBytes;
    const std::string payload = "#payload: C:\\Windows\\evil.dll, run me#";
    std::string padded = payload + std::string((8 - payload.size() % 8) % 8, '\0');
    const TableEntry table = certificateTable(bytes);
    bytes += padded;
    if (insideTable) {
        put32(bytes, table.at + 4, table.size + static_cast<std::uint32_t>(padded.size()));
        const std::uint32_t length = *reinterpret_cast<const std::uint32_t*>(bytes.data() + table.address);
        put32(bytes, table.address, length + static_cast<std::uint32_t>(padded.size()));
    }
    return bytes;
}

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
    QMDownloaderModel* model = QMDownloaderModel::create();
    for (const Case& c : cases) {
        const signature::Result result = signature::verifyFile(dir.file(c.name), signature::expectedPublisher());
        EXPECT_EQ(result.verdict, c.expected) << c.name << " " << std::hex << result.status;
        EXPECT_EQ(model->checkInstallerSignature(dir.file(c.name)), c.expected == signature::Verdict::Trusted)
            << c.name;
    }
    EXPECT_EQ(signature::verifyFile(dir.file(L"valid.exe"), signature::expectedPublisher()).signer,
              L"Velmarok Testbed Publisher");
    EXPECT_EQ(signature::verifyFile(dir.file(L"rogue.exe"), signature::expectedPublisher()).signer,
              L"Velmarok Testbed Publisher");
    // A trusted signature from someone else.
    EXPECT_EQ(signature::verifyFile(dir.file(L"valid.exe"), {L"ZKPlayer Network Technology Co., Ltd.",
                                                             signature::expectedPublisher().issuers})
                  .verdict,
              signature::Verdict::WrongPublisher);
    QMDownloaderModel::uninit();
}

// Signed and trusted is not enough: the signer's certificate must come from an authority
// pinned for the publisher, and nothing may ride beside the signature.
TEST(InstallerSignature, LookAlikesAndPayloadsAreRefused) {
    TempDir dir;
    const std::string valid = testing_support::readFile(standin(L"standin_installer.exe"));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"in-table.exe"), withPayload(valid, true)));
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"after-table.exe"), withPayload(valid, false)));
    ASSERT_TRUE(core_test::copyFile(standin(L"standin_installer_lookalike.exe"), dir.file(L"lookalike.exe")));
    const Case cases[] = {
        {L"in-table.exe", signature::Verdict::TrailingData},
        {L"after-table.exe", signature::Verdict::TrailingData},
        // The publisher's name from another root this machine trusts.
        {L"lookalike.exe", signature::Verdict::WrongIssuer},
    };
    QMDownloaderModel* model = QMDownloaderModel::create();
    for (const Case& c : cases) {
        const signature::Result result = signature::verifyFile(dir.file(c.name), signature::expectedPublisher());
        EXPECT_EQ(result.verdict, c.expected) << c.name << " " << std::hex << result.status;
        EXPECT_FALSE(model->checkInstallerSignature(dir.file(c.name))) << c.name;
    }
    const signature::Result lookalike = signature::verifyFile(dir.file(L"lookalike.exe"), signature::expectedPublisher());
    EXPECT_EQ(lookalike.signer, L"Velmarok Testbed Publisher");
    EXPECT_EQ(lookalike.issuer, L"Velmarok Testbed Second Root CA");
    // Pinned, the other authority is accepted; the right name alone is not.
    EXPECT_EQ(signature::verifyFile(dir.file(L"lookalike.exe"),
                                    {L"Velmarok Testbed Publisher", {L"Velmarok Testbed Second Root CA"}})
                  .verdict,
              signature::Verdict::Trusted);
    EXPECT_EQ(signature::verifyFile(standin(L"standin_installer.exe"), {L"Velmarok Testbed Publisher", {}}).verdict,
              signature::Verdict::WrongIssuer);
    QMDownloaderModel::uninit();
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
        const signature::Result result = signature::verifyFile(standin(c.name), signature::expectedPublisher());
        EXPECT_EQ(result.verdict, c.expected) << c.name << " " << std::hex << result.status;
        EXPECT_EQ(result.timestamped, c.timestamped) << c.name;
    }
    // A time stamp does not vouch for an untrusted signer: changing the signed bytes of the
    // stamped copy still fails.
    TempDir dir;
    std::string bytes = testing_support::readFile(standin(L"standin_installer_expired_ts.exe"));
    bytes[bytes.size() / 3] ^= 0x5A;
    testing_support::writeFile(dir.file(L"tampered.exe"), bytes);
    EXPECT_EQ(signature::verifyFile(dir.file(L"tampered.exe"), signature::expectedPublisher()).verdict,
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
    EXPECT_EQ(signature::verifyFile(held, rogue, signature::expectedPublisher()).verdict, signature::Verdict::Trusted);
    EXPECT_FALSE(MoveFileExW(rogue.c_str(), valid.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(valid.c_str()));
    EXPECT_FALSE(MoveFileW(valid.c_str(), dir.file(L"moved.exe").c_str()));
    EXPECT_FALSE(testing_support::writeFile(valid, "MZ"));
    held.close();
    utility::ufile::File other;
    ASSERT_TRUE(other.openRead(rogue));
    EXPECT_EQ(signature::verifyFile(other, valid, signature::expectedPublisher()).verdict,
              signature::Verdict::UntrustedChain);
}

TEST(InstallerSignature, CurlDownloadMustReachFourMebibytes) {
    TempDir dir;
    QMDownloaderModel::uninit();
    QMDownloaderModel* model = QMDownloaderModel::create();
    inside(model).installDir_ = dir.path();
    inside(model).version_ = L"9.0.1";
    const std::wstring curl = ProductConfig::instance().installerPath(dir.path(), L"9.0.1") + L".curl";
    EXPECT_FALSE(model->isInstallPackageIsRight());  // not there
    ASSERT_TRUE(testing_support::writeFile(curl, std::string(4194303, 'x')));
    EXPECT_FALSE(model->isInstallPackageIsRight());
    ASSERT_TRUE(testing_support::writeFile(curl, std::string(4194304, 'x')));
    EXPECT_TRUE(model->isInstallPackageIsRight());
    QMDownloaderModel::uninit();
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
        DWORD status;
    } cases[] = {
        // Fits, but leaves the rest of the table outside the signature.
        {"\x30\x84\x00\x00\x00\x10", signature::kTrailingData},
        {"\x30\x84\xFF\xFF\xFF\xFF", static_cast<DWORD>(TRUST_E_NOSIGNATURE)},
        {"\x30\x84\xFF\xFF\xFF\xFA", static_cast<DWORD>(TRUST_E_NOSIGNATURE)},
        {"\x30\x80\x00\x00\x00\x00", static_cast<DWORD>(TRUST_E_NOSIGNATURE)},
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
        EXPECT_FALSE(signature::readEmbeddedSignature(file, pkcs7, status)) << std::hex << int(c.header[5]);
        EXPECT_EQ(status, c.status) << std::hex << int(c.header[5]);
    }
}
