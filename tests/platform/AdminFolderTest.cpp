// The elevated installer's run folder: fresh, owned by the Administrators group, with an
// explicit access list that lets nobody but SYSTEM and the administrators change it; gone
// with its copies afterwards.
#include "platform/AdminFolder.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "support/FileBytes.h"
#include "support/TempDir.h"

using testing_support::TempDir;
using utility::ufile::AdminFolder;

namespace {

constexpr DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                           FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool isSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(buffer);
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// What is wrong with a descriptor for an admin-only folder; empty when nothing is.
std::string problems(PSECURITY_DESCRIPTOR descriptor) {
    std::string found;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner ||
        !isSid(owner, WinBuiltinAdministratorsSid)) {
        found += "owner is not the Administrators group; ";
    }
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) || !(control & SE_DACL_PROTECTED)) {
        found += "access list inherits from the parent; ";
    }
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) {
        return found + "no access list (everyone may do everything)";
    }
    bool systemFull = false, adminsFull = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = const_cast<DWORD*>(&ace->SidStart);
        const bool system = isSid(sid, WinLocalSystemSid), admins = isSid(sid, WinBuiltinAdministratorsSid);
        const bool full = (ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS || (ace->Mask & GENERIC_ALL);
        systemFull = systemFull || (system && full);
        adminsFull = adminsFull || (admins && full);
        if (!system && !admins && (ace->Mask & kChanges)) found += "entry " + std::to_string(i) + " lets others change it; ";
    }
    if (!systemFull) found += "SYSTEM lacks full control; ";
    if (!adminsFull) found += "Administrators lack full control; ";
    return found;
}

// The descriptor the file system keeps for path; null when it cannot be read.
PSECURITY_DESCRIPTOR readBack(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return nullptr;
    }
    return descriptor;
}

// Whether the file system keeps an access list given at creation (Wine's does not: it
// answers with one made from the Unix permissions).
bool keepsAccessLists(const std::wstring& parent) {
    PSECURITY_DESCRIPTOR given = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", SDDL_REVISION_1, &given, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), given, FALSE};
    const std::wstring probe = parent + L"\\probe";
    const bool made = CreateDirectoryW(probe.c_str(), &attributes) != FALSE;
    LocalFree(given);
    PSECURITY_DESCRIPTOR back = made ? readBack(probe) : nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool kept = back && GetSecurityDescriptorControl(back, &control, &revision) && (control & SE_DACL_PROTECTED);
    if (back) LocalFree(back);
    RemoveDirectoryW(probe.c_str());
    return kept;
}

}  // namespace

TEST(AdminFolder, OnlySystemAndAdministratorsMayChangeIt) {
    // The access list the folder is made with.
    PSECURITY_DESCRIPTOR made = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(AdminFolder::accessText(), SDDL_REVISION_1, &made,
                                                                     nullptr));
    EXPECT_EQ(problems(made), "");
    LocalFree(made);

    TempDir dir;
    AdminFolder folder;
    ASSERT_TRUE(folder.create(dir.path()));
    const std::wstring path = folder.path().substr(0, folder.path().size() - 1);
    EXPECT_EQ(path.rfind(dir.path() + L"\\velmarok-setup-", 0), 0u);
    AdminFolder other;  // a second one is another, fresh folder
    ASSERT_TRUE(other.create(dir.path()));
    EXPECT_NE(other.path(), folder.path());

    // The access list the folder has.
    if (!keepsAccessLists(dir.path())) GTEST_SKIP() << "this file system keeps no access lists (Wine)";
    PSECURITY_DESCRIPTOR kept = readBack(path);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(problems(kept), "");
    LocalFree(kept);
}

TEST(AdminFolder, CopiesAndFolderGoWithIt) {
    TempDir dir;
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"setup.exe"), std::string(200000, 'x') + "end"));
    std::wstring copy, path;
    {
        AdminFolder folder;
        ASSERT_TRUE(folder.create(dir.path()));
        path = folder.path();
        copy = folder.copyIn(dir.file(L"setup.exe"), L"setup.exe");
        EXPECT_EQ(copy, path + L"setup.exe");
        EXPECT_EQ(testing_support::readFile(copy), std::string(200000, 'x') + "end");
        // Nothing already there is taken over, and a missing source copies nothing.
        EXPECT_EQ(folder.copyIn(dir.file(L"setup.exe"), L"setup.exe"), L"");
        EXPECT_EQ(folder.copyIn(dir.file(L"missing.exe"), L"missing.exe"), L"");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(dir.file(L"setup.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(AdminFolder, NoFolderWithoutAParent) {
    TempDir dir;
    AdminFolder folder;
    EXPECT_FALSE(folder.create(dir.file(L"missing\\deeper")));
    EXPECT_EQ(folder.path(), L"");
    EXPECT_FALSE(AdminFolder::defaultParent().empty());
}
