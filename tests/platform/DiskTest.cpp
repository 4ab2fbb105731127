/*
 * Tests the disk helpers against a scripted drive probe. RecordedProbe answers fixed-drive,
 * free-space, file-system and solid-state questions from a list of DriveFacts and records which
 * drives were asked the solid-state question; CountingProbe also counts free-space questions.
 * Table-driven cases pin how getDriveScore, getUsableFreeSpaceMB and getBestDrive rank drives, and
 * how paths are normalized and validated. Other tests use the real machine: its drives, the trim
 * log line, and desktop shortcuts read back through the shell-link COM objects. The last group
 * drives CachedDriveProbe with a hand-moved clock to show which answers it keeps, when free space
 * goes stale and how answers fetched ahead are logged.
 */
#include "platform/Disk.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/ByteUnits.h"
#include "platform/CachedDriveProbe.h"
#include "platform/SysLog.h"
#include "platform/UFile.h"
#include "support/TempDir.h"

using testing_support::capturedLog;
using testing_support::TempDir;
namespace disk = helper::disk;

namespace {

// Held as unsigned long long, so byte counts built from it, such as 300 * kMiB, are computed in
// that type.
constexpr auto kMiB = static_cast<unsigned long long>(utility::kMiB);

// What Windows said about one drive.
struct DriveFacts {
    std::wstring root;
    // When false, freeBytes reports failure and freeBytes' stored value is ignored.
    bool freeKnown;
    unsigned long long freeBytes;
    const wchar_t* fileSystem;  // nullptr: the volume information could not be read
    bool trim;
};

// Builds an NTFS drive with mb mebibytes free, keeping fractions down to the byte: 17408.5 gives
// 17408 * kMiB + kMiB / 2 bytes.
DriveFacts ntfs(const wchar_t* root, double mb, bool trim = false) {
    return {root, true, static_cast<unsigned long long>(mb * kMiB), L"NTFS", trim};
}

// Answers each DriveProbe question from the given facts and fails for a drive it does not know.
class RecordedProbe : public disk::DriveProbe {
public:
    explicit RecordedProbe(std::vector<DriveFacts> drives) : drives_(std::move(drives)) {}
    std::vector<std::wstring> fixedDrives() override {
        std::vector<std::wstring> roots;
        for (const DriveFacts& d : drives_) roots.push_back(d.root);
        return roots;
    }
    bool freeBytes(const std::wstring& root, unsigned long long& bytes) override {
        const DriveFacts* d = find(root);
        if (d == nullptr || !d->freeKnown) return false;
        bytes = d->freeBytes;
        return true;
    }
    bool fileSystem(const std::wstring& root, std::wstring& name) override {
        const DriveFacts* d = find(root);
        if (d == nullptr || d->fileSystem == nullptr) return false;
        name = d->fileSystem;
        return true;
    }
    // Records every query, unknown drives included, so tests can check whether the solid-state
    // question was put and with what name.
    bool isSSD(const std::wstring& drive) override {
        ssdQueries.push_back(drive);
        const DriveFacts* d = find(drive);
        return d != nullptr && d->trim;
    }
    std::vector<std::wstring> ssdQueries;

private:
    // Matches on at most the first three characters, without regard to case, so "C:", "c:\\" and
    // "C:\\anything" all find the drive with root "C:\\".
    const DriveFacts* find(const std::wstring& name) const {
        for (const DriveFacts& d : drives_)
            if (CompareStringOrdinal(d.root.c_str(), static_cast<int>(std::min<size_t>(name.size(), 3)), name.c_str(),
                                     static_cast<int>(std::min<size_t>(name.size(), 3)), TRUE) == CSTR_EQUAL)
                return &d;
        return nullptr;
    }
    std::vector<DriveFacts> drives_;
};

// Counts the free-space questions that reach the drives, which the cache is there to spare.
struct CountingProbe : RecordedProbe {
    using RecordedProbe::RecordedProbe;
    bool freeBytes(const std::wstring& root, unsigned long long& bytes) override {
        ++freeQueries;
        return RecordedProbe::freeBytes(root, bytes);
    }
    int freeQueries = 0;
};

}  // namespace

TEST(DriveScore, FollowsFreeSpaceFileSystemAndTrim) {
    struct Case {
        const char* what;
        DriveFacts drive;
        double score;
        bool ssd;  // the flag after the call; it starts as true to show when it is left alone
        bool ssdAsked;
        double usable;  // the same figures without the solid-state factor
    } cases[] = {
        {"hard disk", ntfs(L"C:\\", 50000), 50000, false, true, 50000},
        {"ssd above 17 GiB", ntfs(L"C:\\", 50000, true), 50000000, true, true, 50000},
        {"ssd at exactly 17408", ntfs(L"C:\\", 17408, true), 17408, true, true, 17408},
        {"ssd with a fraction over 17408", ntfs(L"C:\\", 17408.5, true), 17408.5, true, true, 17408.5},
        {"ssd at 17409", ntfs(L"C:\\", 17409, true), 17409000, true, true, 17409},
        {"FAT32", {L"C:\\", true, 300 * kMiB, L"FAT32", false}, 300, false, true, 300},
        {"exFAT", {L"C:\\", true, 90000 * kMiB, L"exFAT", true}, 0, true, false, 0},
        {"ReFS", {L"C:\\", true, 90000 * kMiB, L"ReFS", true}, 0, true, false, 0},
        {"lower-case ntfs is not NTFS", {L"C:\\", true, 90000 * kMiB, L"ntfs", false}, 0, true, false, 0},
        {"unreadable file system goes on", {L"C:\\", true, 100 * kMiB, nullptr, false}, 100, false, true, 100},
        {"free space unknown", {L"C:\\", false, 0, L"NTFS", true}, 0, true, false, 0},
        {"full drive", ntfs(L"C:\\", 0), 0, false, true, 0},
    };
    // Each case uses a probe holding one drive. An NTFS hard disk scores its free MiB. An NTFS
    // solid-state drive of 17409 MiB scores 17409000, while 17408 and 17408.5 keep plain MiB.
    // FAT32 and an unreadable file system are scored and asked. exFAT, ReFS, lower-case ntfs and
    // unknown free space score 0 without the solid-state question.
    for (const Case& c : cases) {
        RecordedProbe probe({c.drive});
        bool ssd = true;
        // ssd starts true so that cases which return before asking show it unchanged.
        EXPECT_DOUBLE_EQ(disk::getDriveScore(L"C:\\", ssd, probe), c.score) << c.what;
        EXPECT_EQ(ssd, c.ssd) << c.what;
        EXPECT_EQ(!probe.ssdQueries.empty(), c.ssdAsked) << c.what;
        if (!probe.ssdQueries.empty()) {
            // The solid-state question uses the letter and colon without the trailing backslash.
            EXPECT_EQ(probe.ssdQueries[0], L"C:") << c.what;
        }
        // getUsableFreeSpaceMB gives the same figure without the solid-state factor, and 0 where
        // the drive is rejected.
        EXPECT_DOUBLE_EQ(disk::getUsableFreeSpaceMB(L"C:\\", probe), c.usable) << c.what;
    }
}

TEST(BestDrive, HighestScoreWinsEarlierOnTies) {
    struct Case {
        const char* what;
        std::vector<DriveFacts> drives;
        std::wstring best;
        bool ssd;
    } cases[] = {
        {"more free space", {ntfs(L"C:\\", 50000), ntfs(L"D:\\", 80000)}, L"D:\\", false},
        {"ssd outranks hard disks", {ntfs(L"C:\\", 50000, true), ntfs(L"D:\\", 80000)}, L"C:\\", true},
        {"small ssd is not preferred", {ntfs(L"C:\\", 10000, true), ntfs(L"D:\\", 20000)}, L"D:\\", false},
        {"small ssd that wins on space", {ntfs(L"C:\\", 30000), ntfs(L"D:\\", 17000, true), ntfs(L"E:\\", 1000)},
         L"C:\\", false},
        {"tie goes to the earlier drive", {ntfs(L"C:\\", 1000), ntfs(L"D:\\", 1000, true)}, L"C:\\", false},
        {"only unusable drives", {{L"C:\\", true, kMiB, L"exFAT", false}, {L"D:\\", false, 0, L"NTFS", false}},
         L"C:\\", false},
        {"no fixed drive", {}, L"", false},
    };
    // From the table: a 50000 MiB solid-state C: scores 50000000 and beats an 80000 MiB hard disk
    // D:, while a 17000 MiB solid-state D: gets no factor and the 30000 MiB C: wins. When every
    // score is 0 the first drive is still returned, and with no drives the result is empty.
    for (const Case& c : cases) {
        RecordedProbe probe(c.drives);
        bool ssd = false;
        EXPECT_EQ(disk::getBestDrive(ssd, probe), c.best) << c.what;
        EXPECT_EQ(ssd, c.ssd) << c.what;
    }
}

// Lower-cases the path, turns slashes into backslashes, collapses repeats and strips leading and
// trailing separators, so a UNC path loses its leading backslashes and a path of only separators
// becomes empty.
TEST(DiskPaths, NormalizePath) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"D:/Games//Emu/", L"d:\\games\\emu"},
        {L"C:\\\\\\\\a\\\\b", L"c:\\a\\b"},
        {L"\\\\Server\\Share\\", L"server\\share"},
        {L"\\\\\\", L""},
        {L"", L""},
        {L"E:\\Spiele Ordner", L"e:\\spiele ordner"},
    };
    for (const Case& c : cases) EXPECT_EQ(disk::normalizePath(c.in), c.out) << c.in.c_str();
}

TEST(DiskPaths, IsValidPath) {
    // D: has room, E: has none and F: cannot report free space. A path is valid only when it names
    // a folder below a drive root, has no forbidden characters or blank folder names, and its
    // drive exists with known, nonzero free space; surrounding spaces are tolerated.
    RecordedProbe probe({ntfs(L"D:\\", 5000), ntfs(L"E:\\", 0), {L"F:\\", false, 0, L"NTFS", false}});
    struct Case {
        std::wstring path;
        bool valid;
    } cases[] = {
        {L"D:/Games//Emu/", true},
        {L"  d:\\Games  ", true},
        {L"D:\\x", true},
        {L"D:\\", false},           // a bare drive
        {L"D:", false},
        {L"D:\\Ga:mes", false},
        {L"D:\\Games\\a*b", false},
        {L"D:\\Ga\"mes", false},
        {L"D:\\<g>", false},
        {L"D:\\g|h", false},
        {L"D:\\x?", false},
        {L"D:\\ \\x", false},       // a blank folder name
        {L"D:\\a\\  \\b", false},
        {L"E:\\Games", false},      // no free space
        {L"F:\\Games", false},      // free space unknown
        {L"Q:\\Games", false},      // no such drive
    };
    for (const Case& c : cases) EXPECT_EQ(disk::isValidPath(c.path, probe), c.valid) << c.path.c_str();
}

TEST(DiskPaths, HasInvalidChars) {
    // The backslash passes as a separator, while the slash, the colon and the other listed
    // characters are rejected inside a name.
    for (const wchar_t* bad : {L"/", L":", L"*", L"?", L"\"", L"<", L">", L"|"})
        EXPECT_TRUE(disk::hasInvalidChars(std::wstring(L"a") + bad + L"b")) << bad;
    EXPECT_FALSE(disk::hasInvalidChars(L"games\\emu 2 (x86)"));
}

// The real drives of the Wine prefix: C: is a fixed drive with room on it.
TEST(DiskSystem, RealDrivesAnswer) {
    std::vector<std::wstring> roots;
    ASSERT_TRUE(disk::getFixedDrives(roots));
    ASSERT_NE(std::find(roots.begin(), roots.end(), L"C:\\"), roots.end());
    EXPECT_GT(disk::getFreeSpaceMB(L"C:\\some\\folder"), 0.0);
    // An absent drive reports 0 free MiB rather than failing.
    EXPECT_EQ(disk::getFreeSpaceMB(L"Q:\\"), 0.0);
    bool ssd = false;
    const std::wstring best = disk::getBestDrive(ssd);
    EXPECT_NE(std::find(roots.begin(), roots.end(), best), roots.end());

    TempDir dir;
    EXPECT_TRUE(disk::isValidPath(dir.file(L"Emu")));

    // Only output appended after this point is examined.
    const std::size_t before = capturedLog().size();
    EXPECT_FALSE(disk::isSSD(L"Q:"));  // no device: no log line
    EXPECT_EQ(capturedLog().size(), before);
    // Asking about a real drive writes the trim log line, whichever way the answer goes.
    disk::isSSD(L"C:");
    EXPECT_NE(capturedLog().find("suport trim", before), std::string::npos);
}

namespace {

// The fields read back from a .lnk file; iconIndex stays -1 when the icon location is not read.
struct Shortcut {
    std::wstring path, arguments, workingDir, icon;
    int iconIndex = -1;
};

// Loads the link through the shell-link and persist-file COM interfaces and reads each field into
// a 1024-character buffer that is cleared between reads, so a failed read leaves that field empty.
// Any earlier failure leaves every field empty. COM has to be initialized on the calling thread,
// or the first call fails.
Shortcut readShortcut(const std::wstring& file) {
    Shortcut s;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return s;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            wchar_t text[1024] = {};
            // SLGP_RAWPATH returns the stored path without expanding environment variables.
            if (SUCCEEDED(link->GetPath(text, 1024, nullptr, SLGP_RAWPATH))) s.path = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetArguments(text, 1024))) s.arguments = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetWorkingDirectory(text, 1024))) s.workingDir = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetIconLocation(text, 1024, &s.iconIndex))) s.icon = text;
        }
        persist->Release();
    }
    link->Release();
    return s;
}

// Ordinal comparison without regard to case, so paths that differ only in letter case still match.
bool sameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

TEST(DiskShortcut, WritesADesktopLinkThatPointsAtTheTarget) {
    // COM is initialized for the shell-link calls and is uninitialized at the end only if this
    // call succeeded.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempDir dir;
    const std::wstring emulator = dir.path();
    const std::wstring target = utility::ufile::getExeDir() + L"exit_with.exe";
    const std::wstring icon = dir.file(L"Game.ico");
    // The process id keeps the desktop link name apart from other test processes.
    const std::wstring name = L"Velmarok Test " + std::to_wstring(GetCurrentProcessId());
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
    const std::wstring lnk = std::wstring(desktop) + L"\\" + name + L".lnk";

    EXPECT_TRUE(disk::createShortcut(name, icon, emulator, target, L"package=com.velmarok.game"));
    Shortcut s = readShortcut(lnk);
    EXPECT_TRUE(sameText(s.path, target)) << s.path.c_str();
    EXPECT_EQ(s.arguments, L"package=com.velmarok.game");
    EXPECT_TRUE(sameText(s.workingDir, emulator)) << s.workingDir.c_str();
    EXPECT_TRUE(sameText(s.icon, icon)) << s.icon.c_str();
    EXPECT_EQ(s.iconIndex, 0);

    // A second shortcut of the same name replaces the first; empty arguments stay unset.
    const std::wstring other = utility::ufile::getExeDir() + L"platform_sys_test.exe";
    EXPECT_TRUE(disk::createShortcut(name, icon, emulator, other, L""));
    s = readShortcut(lnk);
    EXPECT_TRUE(sameText(s.path, other)) << s.path.c_str();
    EXPECT_EQ(s.arguments, L"");
    DeleteFileW(lnk.c_str());

    // A link that cannot be saved (a folder holds its name) is reported, not assumed.
    ASSERT_TRUE(CreateDirectoryW(lnk.c_str(), nullptr));
    EXPECT_FALSE(disk::createShortcut(name, icon, emulator, target, L""));
    RemoveDirectoryW(lnk.c_str());
    if (SUCCEEDED(com)) CoUninitialize();
}

TEST(CachedDriveProbe, AsksTheDeviceOnceAndTheFreeSpaceAgainOnlyWhenStale) {
    CountingProbe source({ntfs(L"C:\\", 20000, true), ntfs(L"D:\\", 900)});
    ULONGLONG now = 1000;
    // Time comes from the lambda, so the test moves now by hand; 5000 is the free-space lifetime
    // in the same units.
    disk::CachedDriveProbe probe(source, 5000, [&now] { return now; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(probe.isSSD(L"C:"));
        EXPECT_TRUE(probe.isSSD(L"c:"));  // one volume, whatever the letter's case
        EXPECT_FALSE(probe.isSSD(L"D:"));
    }
    // The solid-state answer is asked once per volume and then kept: C: and c: share one entry.
    EXPECT_EQ(source.ssdQueries, (std::vector<std::wstring>{L"C:", L"D:"}));

    unsigned long long bytes = 0;
    // At 1000 the first read asks the drive, and at 5999, 4999 later, the cached answer is still
    // used; one more tick, an age of 5000, makes it stale.
    for (ULONGLONG step : {0, 4999}) {
        now += step;
        ASSERT_TRUE(probe.freeBytes(L"d:\\", bytes));
        EXPECT_EQ(bytes, 900 * kMiB);
    }
    EXPECT_EQ(source.freeQueries, 1);
    now += 1;  // stale now: the drive is asked again
    ASSERT_TRUE(probe.freeBytes(L"D:\\", bytes));
    EXPECT_EQ(source.freeQueries, 2);
    // An unknown drive still reports failure through the cache.
    EXPECT_FALSE(probe.freeBytes(L"Q:\\", bytes));

    std::wstring name;
    EXPECT_TRUE(probe.fileSystem(L"C:\\", name));
    EXPECT_EQ(name, L"NTFS");
    EXPECT_FALSE(probe.fileSystem(L"Q:\\", name));
    EXPECT_EQ(probe.fixedDrives(), (std::vector<std::wstring>{L"C:\\", L"D:\\"}));
}

TEST(CachedDriveProbe, AnswersAskedAheadAreKeptAndTheTrimLineIsWrittenByTheFirstReader) {
    CountingProbe source({ntfs(L"C:\\", 80000), ntfs(L"D:\\", 20000, true)});
    ULONGLONG now = 1000;
    disk::CachedDriveProbe probe(source, 5000, [&now] { return now; });
    capturedLog();  // the log is open before anything is counted
    const std::size_t before = capturedLog().size();
    // prefetch runs the given reader against the probe on another thread; the answers it gathers
    // are cached without writing the trim log line.
    std::thread ahead([&] {
        probe.prefetch([](disk::DriveProbe& asked) {
            bool ssd = false;
            EXPECT_EQ(disk::getBestDrive(ssd, asked), L"D:\\");
        });
    });
    ahead.join();
    EXPECT_EQ(capturedLog().find("suport trim", before), std::string::npos);  // asked ahead, not yet read

    bool ssd = false;
    EXPECT_EQ(disk::getBestDrive(ssd, probe), L"D:\\");
    EXPECT_TRUE(ssd);
    // Both free-space answers and both solid-state answers come from the prefetch, so the later
    // getBestDrive asks the drives nothing new.
    EXPECT_EQ(source.freeQueries, 2);
    EXPECT_EQ(source.ssdQueries, (std::vector<std::wstring>{L"C:", L"D:"}));
    const std::string log = capturedLog().substr(before);
    const std::size_t no = log.find("It is not suport trim"), yes = log.find("It is suport trim");
    ASSERT_NE(no, std::string::npos);
    ASSERT_NE(yes, std::string::npos);
    EXPECT_LT(no, yes);  // in the order the reader asked: C:, then D:
    (void)disk::getBestDrive(ssd, probe);
    EXPECT_EQ(capturedLog().substr(before), log);  // told once per drive
}

TEST(CachedDriveProbe, AnEmptyDriveListIsAskedAgainAtOnce) {
    struct FlakyProbe : RecordedProbe {
        using RecordedProbe::RecordedProbe;
        std::vector<std::wstring> fixedDrives() override {
            if (++listQueries == 1) return {};
            return RecordedProbe::fixedDrives();
        }
        int listQueries = 0;
    } source({ntfs(L"C:\\", 20000)});
    ULONGLONG now = 1000;
    disk::CachedDriveProbe probe(source, 5000, [&now] { return now; });
    // An empty drive list is not cached: the next call asks the source again, and the first
    // non-empty list is then kept.
    EXPECT_TRUE(probe.fixedDrives().empty());
    EXPECT_EQ(probe.fixedDrives(), (std::vector<std::wstring>{L"C:\\"}));
    EXPECT_EQ(probe.fixedDrives(), (std::vector<std::wstring>{L"C:\\"}));
    EXPECT_EQ(source.listQueries, 2);  // a real answer is kept as before
}
