// The install folder: the earlier installation's folder from the registry, or the best
// fixed drive with the default sub-folder.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/CachedDriveProbe.h"
#include "platform/Disk.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

namespace {

class FakeDrives : public helper::disk::DriveProbe {
public:
    struct Drive {
        unsigned long long freeMiB;
        bool ssd;
    };
    std::map<std::wstring, Drive> drives;
    std::vector<std::wstring> fixedDrives() override {
        std::vector<std::wstring> roots;
        for (const auto& [root, drive] : drives) roots.push_back(root);
        return roots;
    }
    bool freeBytes(const std::wstring& root, unsigned long long& bytes) override {
        bytes = drives.at(root).freeMiB * 1048576ULL;
        return true;
    }
    bool fileSystem(const std::wstring&, std::wstring& name) override {
        name = L"NTFS";
        return true;
    }
    bool isSSD(const std::wstring& drive) override { return drives.at(drive + L"\\").ssd; }
};

// Sets or removes the game's registry values for one test and puts them back afterwards.
class GameKey {
public:
    GameKey() { RegCreateKeyW(HKEY_CURRENT_USER, ProductConfig::kRegistryKey, &key_); save(L"InstallDir"); save(L"Version"); }
    ~GameKey() {
        for (const auto& [name, value] : saved_) {
            if (value.first) set(name.c_str(), value.second); else RegDeleteValueW(key_, name.c_str());
        }
        RegCloseKey(key_);
    }
    void set(const wchar_t* name, const std::wstring& value) {
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    void remove(const wchar_t* name) { RegDeleteValueW(key_, name); }

private:
    void save(const wchar_t* name) {
        wchar_t buffer[1024] = {};
        DWORD size = sizeof(buffer) - 2;
        const bool present = RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) == 0;
        saved_[name] = {present, buffer};
    }
    HKEY key_ = nullptr;
    std::map<std::wstring, std::pair<bool, std::wstring>> saved_;
};

class InstallPath : public ::testing::Test {
protected:
    void SetUp() override {
        QMDownloaderModel::uninit();
        model = QMDownloaderModel::create();
        drives.drives = {{L"C:\\", {80000, false}}, {L"D:\\", {20000, true}}};
        inside(model).seams_.driveProbe = &drives;
    }
    void TearDown() override { QMDownloaderModel::uninit(); }
    QMDownloaderModel* model = nullptr;
    FakeDrives drives;
    GameKey key;
};

}  // namespace

TEST_F(InstallPath, FirstRunTakesTheRoomySolidStateDrive) {
    key.remove(L"InstallDir");
    model->_calcInstallPath();
    EXPECT_EQ(model->getInstallDir(), L"D:\\velmarok\\game");
    EXPECT_EQ(model->getRegistryInstallDir(), L"");
    EXPECT_EQ(model->suggestedInstall().folder, L"D:\\velmarok\\game");
    EXPECT_TRUE(model->suggestedInstall().ssd);
    EXPECT_FALSE(model->hasExistingData());
}

TEST_F(InstallPath, EarlierInstallationIsKeptWithItsData) {
    testing_support::TempDir dir;
    CreateDirectoryW(dir.file(L"vms").c_str(), nullptr);
    key.set(L"InstallDir", dir.path());
    key.set(L"Version", L"9.0.1");
    drives.drives = {{L"C:\\", {80000, false}}, {L"D:\\", {1000, true}}};  // a small SSD does not win
    model->initFrom(L"C:\\d\\zkplayer9_com.orbx.velm.gw_402764_1.exe", nullptr);
    EXPECT_EQ(inside(model).installedVersion_, L"9.0.1");
    EXPECT_EQ(model->getInstallDir(), dir.path());
    EXPECT_EQ(model->getRegistryInstallDir(), dir.path());
    EXPECT_TRUE(model->hasExistingData());
    EXPECT_EQ(model->suggestedInstall().folder, L"C:\\");
    EXPECT_FALSE(model->suggestedInstall().ssd);

    // A folder the user chose stays when the computation runs again.
    model->setInstallDir(L"E:\\Games\\Emu");
    EXPECT_FALSE(model->hasExistingData());
    model->_calcInstallPath();
    EXPECT_EQ(model->getInstallDir(), L"E:\\Games\\Emu");
    EXPECT_EQ(model->getRegistryInstallDir(), L"E:\\Games\\Emu");
}

TEST_F(InstallPath, DrivesAskedAheadOnAnotherThreadGiveTheSameFolder) {
    key.remove(L"InstallDir");
    helper::disk::CachedDriveProbe cache(drives);
    inside(model).seams_.driveProbe = &cache;
    // Start-up asks the drives ahead while the model may already ask them itself.
    std::thread ahead([&] {
        cache.prefetch([](helper::disk::DriveProbe& asked) {
            bool ssd = false;
            (void)helper::disk::getBestDrive(ssd, asked);
        });
    });
    model->_calcInstallPath();
    ahead.join();
    EXPECT_EQ(model->getInstallDir(), L"D:\\velmarok\\game");
    EXPECT_EQ(model->suggestedInstall().folder, L"D:\\velmarok\\game");
    EXPECT_TRUE(model->suggestedInstall().ssd);
}

TEST_F(InstallPath, NoDriveGivesTheBareSubFolder) {
    key.remove(L"InstallDir");
    drives.drives.clear();
    model->_calcInstallPath();
    EXPECT_EQ(model->getInstallDir(), L"velmarok\\game");
}

TEST_F(InstallPath, CompatibleVariantRederivesUrlsAndFolder) {
    key.remove(L"InstallDir");
    key.set(L"Version", L"5.0.0");
    inside(model).installDir_ = L"X:\\chosen";
    inside(model).dud5Version_ = L"5.1";
    inside(model).dud5VersionShow_ = L"5.1 show";
    inside(model).dud5Url_ = L"https://h/5.exe";
    inside(model).dud5SpareUrl_ = L"";
    inside(model).url_ = L"https://h/9.exe";
    model->rederiveForCompatibleVariant();
    EXPECT_EQ(model->getInstallDir(), L"D:\\velmarok\\game");
    EXPECT_EQ(inside(model).installedVersion_, L"5.0.0");
    EXPECT_EQ(model->getVersion(), L"5.1");
    EXPECT_EQ(model->getVersionShow(), L"5.1 show");
    EXPECT_EQ(inside(model).url_, L"https://h/5.exe");
    EXPECT_EQ(model->getSpareUrl(), L"https://h/5.exe");

    // Once the download has started, neither the folder nor the source changes under
    // the workers: a typed folder and a late 32-bit switch are refused.
    inside(model).downloadState_ = QMDownloaderModel::kDownloading;
    inside(model).dud5Url_ = L"https://h/other.exe";
    model->setInstallDir(L"E:\\late");
    model->rederiveForCompatibleVariant();
    EXPECT_EQ(model->getInstallDir(), L"D:\\velmarok\\game");
    EXPECT_EQ(inside(model).url_, L"https://h/5.exe");
    EXPECT_EQ(model->takeDownloadJob().installDir, L"D:\\velmarok\\game");
}

// Any process of the user can write the registry value, and the elevated installer writes
// into the folder it names: only a plain folder on a fixed local drive is taken.
TEST_F(InstallPath, RegistryFolderMustBeAPlainFolderOnAFixedDrive) {
    const struct {
        std::wstring value;
        bool kept;
    } cases[] = {
        {L"C:\\Games\\Emu", true},
        {L"d:\\emu\\", true},
        {L"\\\\server\\share\\emu", false},      // network
        {L"\\\\?\\C:\\emu", false},             // device namespace
        {L"\\\\.\\PhysicalDrive0", false},
        {L"C:\\Games\\..\\..\\Windows", false},
        {L"C:\\Games\\NUL\\emu", false},        // device name as a folder
        {L"C:\\Games\\Emu\r\nrunapp=x", false},  // control characters
        {L"C:\\Ga\"mes", false},
        {L"emu\\relative", false},
        {L"C:emu", false},
        {L"C:\\", false},                        // a drive's root is no install folder
        {L"E:\\Games\\Emu", false},              // not a fixed drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        QMDownloaderModel::uninit();
        model = QMDownloaderModel::create();
        inside(model).seams_.driveProbe = &drives;
        key.set(L"InstallDir", c.value);
        model->_calcInstallPath();
        EXPECT_EQ(model->getInstallDir(), c.kept ? c.value : L"D:\\velmarok\\game");
        EXPECT_EQ(model->getRegistryInstallDir(), c.kept ? c.value : L"");
    }
}
