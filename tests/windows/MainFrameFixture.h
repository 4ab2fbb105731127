// A real main window over the shipped skin, with the model set up the way a test needs
// it (a temporary install folder, recorded drives), and real input to drive it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/QMDownloaderModel.h"
#include "platform/Disk.h"
#include "WindowDriver.h"
#include "support/TempDir.h"
#include "ui/Control.h"
#include "windows/QMDownloaderMainFrame.h"

namespace mainframe_test {

// Drives as recorded: every drive is an NTFS hard disk with the free bytes given.
class RecordedDrives : public helper::disk::DriveProbe {
public:
    unsigned long long freeMB = 100000;
    std::vector<std::wstring> fixedDrives() override { return {L"C:\\"}; }
    bool freeBytes(const std::wstring&, unsigned long long& bytes) override {
        bytes = freeMB * 1048576ULL;
        return true;
    }
    bool fileSystem(const std::wstring&, std::wstring& name) override {
        name = L"NTFS";
        return true;
    }
    bool isSSD(const std::wstring&) override { return false; }
};

using windriver::pump;
using windriver::pumpUntil;
inline bool quitPosted() { return windriver::quitSeen(); }

// Clicks the named control once the window has laid out what it shows (a page just
// selected is placed by the next paint), then lets the click's work run.
bool clickControl(ui::CWindowManagerUI& pm, const wchar_t* name);

std::wstring textOf(ui::CWindowManagerUI& pm, const wchar_t* name);
bool isVisible(ui::CWindowManagerUI& pm, const wchar_t* name);
int progressOf(ui::CWindowManagerUI& pm, const wchar_t* name);
int selectedPage(ui::CWindowManagerUI& pm);
std::wstring uiText(const wchar_t* id);

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the window for the variant, laid out and painted once.
    void openWindow(int variant = 3);
    // The model a closed window left behind is a fresh one: the test's settings again.
    void resetModel();
    void closeWindow();
    ui::CWindowManagerUI& pm() { return frame->GetManager(); }
    bool windowAlive() const { return hwnd != nullptr && IsWindow(hwnd); }

    testing_support::TempDir dir;
    std::wstring installDir;  // ends in "\"
    RecordedDrives drives;
    QMDownloaderModel* model = nullptr;
    QMDownloaderMainFrame* frame = nullptr;
    HWND hwnd = nullptr;
};

}  // namespace mainframe_test
