// A real main window over the shipped skin, with the model set up the way a test needs
// it (a temporary install folder, recorded drives), and real input to drive it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/QMDownloaderModel.h"
#include "platform/Disk.h"
#include "WindowDriver.h"
#include "support/ModelPeer.h"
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
bool clickControl(ui::CWindowManagerUI& pm, ui::CControlUI* control);

std::wstring textOf(ui::CWindowManagerUI& pm, const wchar_t* name);
bool isVisible(ui::CWindowManagerUI& pm, const wchar_t* name);
int progressOf(ui::CWindowManagerUI& pm, const wchar_t* name);
int selectedPage(ui::CWindowManagerUI& pm);
std::wstring uiText(const wchar_t* id);

// The rotating tips, table A; table B is its rows 3 to 5.
inline const wchar_t* const kTipsA[] = {
    L"全新Fenrova9，突破性能极限，重新定义“硬核模拟器”", L"整体性能提升30%，帧率提升10~15帧（80%游戏实测）",
    L"3秒启动，启动模拟器快如闪电（Intel 12600K实测）",   L"全新功能，手机远程控制模拟器，免费无限制",
    L"不在电脑前，手机随时远程做日常，不废手机不耗电",     L"深度融合云技术，电脑秒变N台云手机，24h在线玩",
};

inline bool oneOf(const std::wstring& text, int from, int to) {
    for (int i = from; i < to; ++i) {
        if (text == kTipsA[i]) return true;
    }
    return false;
}

// The tip that follows this one in the table of rows [from, to) of table A; empty when
// the text is not one of them.
inline std::wstring tipAfter(const std::wstring& tip, int from, int to) {
    for (int i = from; i < to; ++i) {
        if (tip == kTipsA[i]) return kTipsA[from + (i - from + 1) % (to - from)];
    }
    return std::wstring();
}

// Every analytics event the model takes from now on, as "event label".
struct AnalyticsSeen {
    explicit AnalyticsSeen(QMDownloaderModel* model) {
        inside(model).seams_.analyticsSeen = [this](const std::wstring& event, const std::wstring& label) {
            events.push_back(event + L" " + label);
        };
    }
    bool saw(const std::wstring& event) const {
        for (const std::wstring& e : events) {
            if (e.rfind(event + L" ", 0) == 0) return true;
        }
        return false;
    }
    std::vector<std::wstring> events;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the window for the variant, laid out and painted once.
    void openWindow(int variant = 3);
    // A closed window ended its model: a new one with the test's settings.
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
