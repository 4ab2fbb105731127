// The install folder through the install page: the completion rules as a table, the
// disk advice through folders typed into "pathedit" and picked with "browsebtn", the
// advice boxes' buttons, the cover warning and the shell's folder dialog driven by keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <functional>
#include <cwctype>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "MainFrameFixture.h"
#include "support/ModelPeer.h"
#include "windows/FolderDialog.h"
#include "windows/InstallFolder.h"
#include "windows/MessageBox.h"

using namespace mainframe_test;

namespace {

// Fixed drives with their free MiB and kind; any other root has no figures, as on a
// machine without that drive.
class AdviceDrives : public helper::disk::DriveProbe {
public:
    struct Drive {
        unsigned long long freeMB;
        bool ssd;
    };
    std::map<wchar_t, Drive> drives = {
        {L'C', {100000, false}}, {L'D', {10000, false}}, {L'E', {50000, true}},
        {L'F', {50000, false}},  {L'G', {17407, false}}, {L'H', {17408, false}},
    };

    std::vector<std::wstring> fixedDrives() override {
        std::vector<std::wstring> roots;
        for (const auto& d : drives) roots.push_back(std::wstring(1, d.first) + L":\\");
        return roots;
    }
    bool freeBytes(const std::wstring& root, unsigned long long& bytes) override {
        const Drive* d = find(root);
        if (d == nullptr) return false;
        bytes = d->freeMB * 1048576ULL;
        return true;
    }
    bool fileSystem(const std::wstring&, std::wstring& name) override {
        name = L"NTFS";
        return true;
    }
    bool isSSD(const std::wstring& drive) override {
        const Drive* d = find(drive);
        return d != nullptr && d->ssd;
    }

private:
    const Drive* find(const std::wstring& root) const {
        if (root.size() < 2 || root[1] != L':') return nullptr;
        const auto it = drives.find(static_cast<wchar_t>(towupper(root[0])));
        return it != drives.end() ? &it->second : nullptr;
    }
};

const wchar_t* const kSsdAdviceFE =
    L"该目录位于机械硬盘 (F盘)，可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘 (E盘) 。需要更改吗？";
const wchar_t* const kSsdAdviceDE =
    L"该目录位于机械硬盘 (D盘)，可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘 (E盘) 。需要更改吗？";
const wchar_t* const kSpaceAdviceE =
    L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的E盘。需要更改吗？";
const wchar_t* const kSpaceAdviceC =
    L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的C盘。需要更改吗？";
const wchar_t* const kCoverText =
    L"如果更改安装路径，将无法读取本地已安装的Fenrova模拟器的数据。您确定要更改吗？";

using Events = std::vector<std::wstring>;

}  // namespace

TEST(InstallFolderText, CompletionAddsTheGameFolderAndTidiesValidFolders) {
    AdviceDrives drives;
    struct Case {
        const wchar_t* folder;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {L"D:\\", L"D:\\velmarok\\game\\"},
        {L"D:", L"D:\\velmarok\\game\\"},
        {L"E:\\velmarok\\game", L"E:\\velmarok\\game\\"},  // a first run's suggested folder
        {L"E:\\Velmarok\\Game\\", L"E:\\Velmarok\\Game\\"},
        {L"D:\\Games", L"D:\\Games\\"},  // "Game" at position 3
        {L"D:\\Apps", L"D:\\Apps\\Game\\"},
        {L"D:\\Apps\\", L"D:\\Apps\\Game\\"},
        {L"E:\\Fenrova", L"E:\\Fenrova\\game\\"},
        {L"e:\\FENROVA\\", L"e:\\FENROVA\\game\\"},
        {L"E:\\old\\fenrova", L"E:\\old\\fenrova\\game\\"},
        {L"D:\\ZKPlayer", L"D:\\ZKPlayer\\"},
        {L"D:\\emu\\qmplayer", L"D:\\emu\\qmplayer\\"},
        {L"D:\\zkplayer", L"D:\\zkplayer\\Game\\"},  // the product words keep their case
        {L"D:\\GAME", L"D:\\GAME\\Game\\"},
        {L"D:/Apps/emu", L"D:\\Apps\\emu\\Game\\"},
        {L"D:\\\\Apps\\\\emu", L"D:\\Apps\\emu\\Game\\"},
        {L"  D:\\Apps\\", L"D:\\Apps\\Game\\"},
        // Not valid: stored as completed, untidied.
        {L"Game", L"Game\\Game"},  // a word at the very start does not count
        {L"X:\\Apps", L"X:\\Apps\\Game"},
        {L"D:\\a|b", L"D:\\a|b\\Game"},
        {L"D:/a//b", L"D:\\a\\b\\Game\\"},
        {L"   ", L"   \\Game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(installfolder::completeInstallPath(c.folder, drives), c.stored);
    }
}

TEST(InstallFolderText, TidyingSeparatorsAndBlanks) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* tidied;
    };
    const Case cases[] = {
        {L"D:/a/b", L"D:\\a\\b\\"},
        {L"D:\\\\a\\\\b\\", L"D:\\a\\b\\"},
        {L"D://a", L"D:\\a\\"},
        // The scan goes on past each replaced pair: a run of three keeps two.
        {L"D:\\a\\\\\\b", L"D:\\a\\\\b\\"},
        {L"  D:\\a  ", L"D:\\a\\"},
        {L"D:\\a b\\", L"D:\\a b\\"},
        {L"   ", L"   \\"},  // blanks only keep their blanks
        {L"", L""},
        {L"D:\\", L"D:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::wstring folder = c.folder;
        installfolder::tidyInstallPath(folder);
        EXPECT_EQ(folder, c.tidied);
    }
    EXPECT_EQ(installfolder::driveOf(L"d:\\x"), L"D:");
    EXPECT_EQ(installfolder::driveOf(L""), L"");
}

class PathChoiceTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        answering = this;
        folderdialog::overridePicker(&pickAnswer);
        watch();
    }

    void TearDown() override {
        folderdialog::overridePicker(nullptr);
        answering = nullptr;
        MainFrameTest::TearDown();
    }

    // The folder dialog of this test: it answers `picked` and counts its openings.
    static PathChoiceTest* answering;
    static std::wstring pickAnswer(HWND, const std::wstring&, const std::wstring&) {
        ++answering->picks;
        return answering->picked;
    }

    // A closed window ended its model: the next one gets the drives and the events again.
    void watch() {
        model = QMDownloaderModel::create();
        inside(model).seams_.driveProbe = &disks;
        inside(model).seams_.analyticsSeen = [this](const std::wstring& event, const std::wstring& label) {
            events.push_back(event);
            labels.push_back(label);
        };
        events.clear();
        labels.clear();
        picks = 0;
    }

    void suggest(const std::wstring& best, bool ssd) {
        inside(model).suggestedInstallDir_ = best;
        inside(model).suggestedDriveIsSsd_ = ssd;
    }

    void showCustomArea() {
        if (!isVisible(pm(), L"pathedit")) {
            ASSERT_TRUE(clickControl(pm(), L"userdefinitionBtn"));
        }
    }

    // Clicks into "pathedit", replaces its text by keys, then clicks elsewhere (leaveBy) so
    // the edit loses the focus.
    void typeFolder(const std::wstring& text, const wchar_t* leaveBy = L"titlename") {
        showCustomArea();
        ASSERT_TRUE(clickControl(pm(), L"pathedit"));
        HWND edit = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (edit = pm().FindControl(L"pathedit")->GetNativeWindow()) != nullptr; }));
        PostMessageW(edit, WM_LBUTTONUP, 0, 0);  // the system gives the release to the edit holding the mouse
        windriver::pressKey(edit, VK_END);
        const int length = GetWindowTextLengthW(edit);
        for (int i = 0; i < length; ++i) PostMessageW(edit, WM_CHAR, VK_BACK, 1);
        for (wchar_t ch : text) PostMessageW(edit, WM_CHAR, ch, 1);
        pump(100);
        ASSERT_EQ(textOf(pm(), L"pathedit"), text);
        ASSERT_TRUE(clickControl(pm(), leaveBy));
    }

    void browse() {
        showCustomArea();
        ASSERT_TRUE(clickControl(pm(), L"browsebtn"));
    }

    static HWND openBox() { return windriver::findThreadWindow(L"MessageBoxWindow"); }

    // Clicks the button of that text in the open box, or its "closebtn" for null.
    static bool answerBox(const wchar_t* button) {
        HWND box = nullptr;
        if (!pumpUntil([&] { return (box = openBox()) != nullptr; }, 2000)) return false;
        pump(100);  // laid out
        const bool clicked = button != nullptr
                                 ? windriver::clickControl(box, windriver::findControlByText(box, button))
                                 : windriver::clickControl(box, L"closebtn");
        pump(100);
        return clicked;
    }

    void expectLabelsAreTheOpenid() {
        for (const std::wstring& label : labels) EXPECT_EQ(label, L"402764");
    }

    AdviceDrives disks;
    Events events;
    Events labels;
    std::wstring picked;
    int picks = 0;
};

PathChoiceTest* PathChoiceTest::answering = nullptr;

TEST_F(PathChoiceTest, AdviceFollowsTheChosenDrive) {
    struct Case {
        const char* name;
        bool typed;
        const wchar_t* folder;
        const wchar_t* old;  // null: the fixture's folder on C:
        const wchar_t* best;
        bool bestSsd;
        const wchar_t* box;  // null: no advice
        const wchar_t* stored;
    };
    const Case cases[] = {
        {"picked hard disk, solid-state suggested", false, L"F:\\Apps", nullptr, L"E:\\", true, kSsdAdviceFE,
         L"F:\\Apps\\Game\\"},
        {"typed hard disk skips the solid-state advice", true, L"F:\\Apps", nullptr, L"E:\\", true, nullptr,
         L"F:\\Apps\\Game\\"},
        {"typed small drive", true, L"D:\\Apps", nullptr, L"E:\\", true, kSpaceAdviceE, L"D:\\Apps\\Game\\"},
        {"typed 17407 MiB free", true, L"G:\\x", nullptr, L"E:\\", true, kSpaceAdviceE, L"G:\\x\\Game\\"},
        {"typed 17408 MiB free", true, L"H:\\x", nullptr, L"E:\\", true, nullptr, L"H:\\x\\Game\\"},
        {"picked on the old folder's drive", false, L"D:\\New", L"D:\\Old\\", L"E:\\", true, nullptr,
         L"D:\\New\\Game\\"},
        {"typed on the suggested drive", true, L"e:\\Apps", nullptr, L"E:\\", true, nullptr, L"e:\\Apps\\Game\\"},
        {"picked on the suggested drive", false, L"E:\\Fenrova", nullptr, L"E:\\velmarok\\game", true, nullptr,
         L"E:\\Fenrova\\game\\"},
        {"no suggestion: the old folder's drive", false, L"D:\\Apps", nullptr, L"", true, kSpaceAdviceC,
         L"D:\\Apps\\Game\\"},
        {"hard disk suggested", false, L"F:\\Apps", nullptr, L"C:\\", false, nullptr, L"F:\\Apps\\Game\\"},
        {"drive without figures", true, L"X:\\Apps", nullptr, L"E:\\", true, kSpaceAdviceE, L"X:\\Apps\\Game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.old != nullptr) inside(model).installDir_ = c.old;
        inside(model).startInstallDir_.clear();
        suggest(c.best, c.bestSsd);
        picked = c.folder;
        openWindow();
        if (c.typed) {
            typeFolder(c.folder);
        } else {
            browse();
        }
        EXPECT_EQ(model->getInstallDir(), c.stored);
        EXPECT_EQ(textOf(pm(), L"pathedit"), c.stored);
        EXPECT_EQ(isVisible(pm(), L"errorpathnoticeui"), c.stored[wcslen(c.stored) - 1] != L'\\');
        if (c.box != nullptr) {
            EXPECT_TRUE(msg::isOpen(c.box));
            EXPECT_NE(openBox(), nullptr);
            EXPECT_EQ(events, (Events{c.box == kSsdAdviceFE ? L"download_ssd_tip" : L"download_sdNotEnough_tip"}));
        } else {
            EXPECT_EQ(openBox(), nullptr);
            EXPECT_EQ(events, Events{});
        }
        expectLabelsAreTheOpenid();
        closeWindow();
        resetModel();
        watch();
    }
}

TEST_F(PathChoiceTest, AClickThatEndsTypingLeavesTheAdviceAloneAndIsDropped) {
    // The click takes the focus from the edit first: the typed folder's space advice
    // opens, and the click itself does nothing under it: no folder dialog, no download
    // started under the advice, no exit box.
    inside(model).startInstallDir_.clear();
    suggest(L"E:\\", true);
    openWindow();
    struct Case {
        const wchar_t* button;
        const wchar_t* folder;
    };
    const Case cases[] = {{L"browsebtn", L"D:\\Apps"}, {L"installnowbtn", L"D:\\Tools"}, {L"closebtn", L"D:\\Misc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        typeFolder(c.folder, c.button);
        pump(300);
        EXPECT_TRUE(msg::isOpen(kSpaceAdviceE));
        EXPECT_EQ(picks, 0);
        EXPECT_EQ(model->downloadState(), QMDownloaderModel::kIdle);
        EXPECT_EQ(selectedPage(pm()), PageInstall);
        EXPECT_EQ(windriver::findThreadWindow(L"DownloaderBox"), nullptr);
        ASSERT_TRUE(answerBox(L"不，谢谢"));
    }
    // With the advice answered, the button opens the dialog again.
    browse();
    EXPECT_EQ(picks, 1);
}

TEST_F(PathChoiceTest, AdviceButtonsSwitchOrKeepTheFolder) {
    // A hard disk short of room while a solid-state drive is suggested: the solid-state
    // advice first; declining it checks the folder again as if typed, so the space
    // advice follows.
    struct Case {
        const wchar_t* ssdAnswer;  // null: the box's close button
        bool answerSpace;
        const wchar_t* spaceAnswer;
        const wchar_t* stored;
        Events events;
    };
    const Case cases[] = {
        {L"好的", false, nullptr, L"E:\\velmarok\\game\\", {L"download_ssd_tip", L"download_ssd_selected"}},
        {L"不，谢谢", true, L"好的", L"E:\\velmarok\\game\\",
         {L"download_ssd_tip", L"download_sdNotEnough_tip", L"download_ssd_notSelect", L"download_sdNotEnough_ok"}},
        {nullptr, true, L"不，谢谢", L"D:\\Apps\\Game\\",
         {L"download_ssd_tip", L"download_sdNotEnough_tip", L"download_ssd_notSelect", L"download_sdNotEnough_not"}},
        {L"不，谢谢", true, nullptr, L"D:\\Apps\\Game\\",
         {L"download_ssd_tip", L"download_sdNotEnough_tip", L"download_ssd_notSelect", L"download_sdNotEnough_not"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events.back());
        suggest(L"E:\\", true);
        picked = L"D:\\Apps";
        openWindow();
        browse();
        ASSERT_TRUE(msg::isOpen(kSsdAdviceDE));
        EXPECT_FALSE(IsWindowEnabled(hwnd));
        ASSERT_TRUE(answerBox(c.ssdAnswer));
        if (c.answerSpace) {
            ASSERT_TRUE(msg::isOpen(kSpaceAdviceE));
            ASSERT_TRUE(answerBox(c.spaceAnswer));
        }
        EXPECT_EQ(openBox(), nullptr);
        EXPECT_TRUE(IsWindowEnabled(hwnd));
        EXPECT_EQ(model->getInstallDir(), c.stored);
        EXPECT_EQ(textOf(pm(), L"pathedit"), c.stored);
        EXPECT_EQ(events, c.events);
        expectLabelsAreTheOpenid();
        closeWindow();
        resetModel();
        watch();
    }
}

TEST_F(PathChoiceTest, LeavingTheEarlierInstallationAsksFirst) {
    struct Case {
        const char* name;
        const wchar_t* start;  // null: the install folder itself
        const wchar_t* answer;  // null: no warning expected
        std::wstring picked;
        int picks;
        bool changed;
        Events events;
    };
    const Case cases[] = {
        {"confirmed", nullptr, L"确定", L"C:\\Picked", 1, true, {L"download_cover_tip", L"download_cover_sure"}},
        {"cancelled", nullptr, L"取消", L"C:\\Picked", 0, false, {L"download_cover_tip", L"download_cover_cancel"}},
        {"no earlier installation", L"", nullptr, L"C:\\Picked", 1, true, {}},
        {"moved already", L"C:\\Elsewhere\\", nullptr, L"C:\\Picked", 1, true, {}},
        {"dialog cancelled", L"", nullptr, L"", 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inside(model).startInstallDir_ = c.start != nullptr ? std::wstring(c.start) : installDir;
        picked = c.picked;
        openWindow();
        browse();
        if (c.answer != nullptr) {
            ASSERT_TRUE(msg::isOpen(kCoverText));
            EXPECT_EQ(picks, 0);
            ASSERT_TRUE(answerBox(c.answer));
        } else {
            EXPECT_FALSE(msg::isOpen(kCoverText));
        }
        EXPECT_EQ(picks, c.picks);
        EXPECT_EQ(model->getInstallDir(), c.changed ? std::wstring(L"C:\\Picked\\Game\\") : installDir);
        EXPECT_EQ(events, c.events);
        expectLabelsAreTheOpenid();
        closeWindow();
        resetModel();
        watch();
    }
}

namespace {

struct WindowSearch {
    HWND owner;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK matchOwned(HWND hWnd, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(hWnd, name, 64);
    if (IsWindowVisible(hWnd) && GetWindow(hWnd, GW_OWNER) == search->owner && wcscmp(name, search->className) == 0) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK matchChild(HWND hWnd, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(hWnd, name, 64);
    if (IsWindowVisible(hWnd) && _wcsicmp(name, search->className) == 0) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The text of the tree's selected item; the dialog runs on the window's thread of this
// process, so a sent message with a local buffer is answered from its modal loop.
std::wstring selectedText(HWND tree) {
    HTREEITEM item = TreeView_GetSelection(tree);
    if (item == nullptr) return {};
    wchar_t text[MAX_PATH] = {};
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = MAX_PATH;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return {};
    return text;
}

HTREEITEM selectedItem(HWND tree) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 30; ++i) {
        if (done()) return true;
        Sleep(100);
    }
    return done();
}

// Opens the selected folder and types name until the selection lands on that child. A
// busy machine can type before the children are listed or let the tree's type-ahead
// lapse between keys, so every step waits for its effect, and a failed try goes back to
// the parent (Left) and types again once the type-ahead has lapsed.
bool selectChild(HWND tree, const std::wstring& name) {
    HTREEITEM parent = selectedItem(tree);
    if (parent == nullptr) return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto expanded = [&] {
            return (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(parent), TVIS_EXPANDED) &
                    TVIS_EXPANDED) != 0;
        };
        if (!expanded()) PostMessageW(tree, WM_KEYDOWN, VK_RIGHT, 1);
        if (!waitFor(expanded)) continue;
        for (wchar_t c : name) PostMessageW(tree, WM_CHAR, c, 1);
        if (waitFor([&] { return _wcsicmp(selectedText(tree).c_str(), name.c_str()) == 0; })) return true;
        Sleep(1500);
        if (selectedItem(tree) != parent) PostMessageW(tree, WM_KEYDOWN, VK_LEFT, 1);
        waitFor([&] { return selectedItem(tree) == parent; });
    }
    return false;
}

// From a second thread while the shell's dialog runs its modal loop on the window's
// thread: finds the dialog over owner and walks its folder tree by keys from the drive
// it opened at, as a user would: Right opens a folder, the typed name selects a child,
// Enter takes the selection. Escape when folder is empty. False when no dialog came or
// a folder on the way could not be selected.
bool answerFolderDialog(HWND owner, const std::wstring& folder) {
    WindowSearch dialog{owner, L"#32770", nullptr};
    for (int i = 0; i < 600 && dialog.found == nullptr; ++i) {
        Sleep(100);
        EnumWindows(&matchOwned, reinterpret_cast<LPARAM>(&dialog));
    }
    if (dialog.found == nullptr) return false;
    Sleep(500);  // the dialog fills its tree before it takes input
    WindowSearch tree{nullptr, L"SysTreeView32", nullptr};
    EnumChildWindows(dialog.found, &matchChild, reinterpret_cast<LPARAM>(&tree));
    if (folder.empty() || tree.found == nullptr) {
        PostMessageW(dialog.found, WM_KEYDOWN, VK_ESCAPE, 1);
        return folder.empty();
    }
    // Below the drive root the dialog opened at ("C:\").
    std::size_t from = 3;
    while (from < folder.size()) {
        std::size_t end = folder.find(L'\\', from);
        if (end == std::wstring::npos) end = folder.size();
        if (!selectChild(tree.found, folder.substr(from, end - from))) {
            PostMessageW(dialog.found, WM_KEYDOWN, VK_ESCAPE, 1);
            return false;
        }
        from = end + 1;
    }
    PostMessageW(tree.found, WM_KEYDOWN, VK_RETURN, 1);
    return true;
}

}  // namespace

TEST_F(PathChoiceTest, TheShellFolderDialogIsAnsweredByKeys) {
    folderdialog::overridePicker(nullptr);
    const std::wstring folder = dir.path() + L"\\picked";
    ASSERT_EQ(_wcsnicmp(folder.c_str(), L"C:\\", 3), 0) << "the dialog opens at C:";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    openWindow();
    showCustomArea();

    // Escape: nothing changes.
    bool answered = false;
    std::thread escape([&] { answered = answerFolderDialog(hwnd, L""); });
    bool clicked = clickControl(pm(), L"browsebtn");
    escape.join();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(answered);
    EXPECT_EQ(model->getInstallDir(), installDir);

    std::thread walk([&] { answered = answerFolderDialog(hwnd, folder); });
    clicked = clickControl(pm(), L"browsebtn");
    walk.join();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(answered);
    EXPECT_EQ(_wcsicmp(model->getInstallDir().c_str(), (folder + L"\\Game\\").c_str()), 0) << model->getInstallDir();
    EXPECT_EQ(textOf(pm(), L"pathedit"), model->getInstallDir());
    EXPECT_EQ(openBox(), nullptr);  // the old folder's drive: no advice
}
