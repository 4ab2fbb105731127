// box_shot KIND LANGUAGE [--hold MS]
//
// Shows one of the installer's boxes as its code fills it, over a plain owner window,
// with the shipped skin (ZIPRES 129): KIND is notice, notice-noicon, question, choice,
// exit or to32. Once the box has painted it prints "ready LEFT TOP RIGHT BOTTOM" (the
// box's screen rectangle), keeps it up for --hold ms (default 2000) and exits, so that
// scripts/skin-screenshots.sh can grab the screen.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/QMDownloaderModel.h"
#include "platform/MainThreadDispatcher.h"
#include "ui/WindowImplBase.h"
#include "ui/WindowManager.h"
#include "windows/DownloaderBox.h"
#include "windows/MessageBox.h"
#include "windows/SharedFonts.h"
#include "windows/ZKTo32PlayerFrame.h"

namespace {

// Owner window with a 640x400 layout of a single colour; InitWindow registers the shared fonts on
// its manager.
class Owner : public ui::WindowImplBase {
protected:
    const wchar_t* GetWindowClassName() const override { return L"BoxShotOwner"; }
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override {
        return L"<Window size=\"640,400\"><VerticalLayout bkcolor=\"#FF3A5A80\"/></Window>";
    }
    void InitWindow() override { fonts::registerShared(m_pm); }
};

// Each byte becomes one wchar_t of the same value, so only single-byte text such as "zh_CN" comes
// through unchanged; a multi-byte UTF-8 sequence becomes several separate characters.
std::wstring widen(const char* text) {
    std::wstring out;
    while (text != nullptr && *text != '\0') out += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
    return out;
}

// Like the test driver's loop, but a WM_QUIT is dropped without being remembered, and it sleeps 5
// ms between rounds.
void pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            if (!ui::CWindowManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(5);
    } while (::GetTickCount() - start < ms);
}

// FindWindowW looks at top-level windows of any process and returns the first one whose class
// matches.
HWND topWindowOf(const wchar_t* className) { return ::FindWindowW(className, nullptr); }

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means bad arguments; exit code 1 means a window or the dispatcher could not be
    // set up, or the box was not found.
    if (argc < 3) {
        std::fprintf(stderr, "usage: box_shot KIND LANGUAGE [--hold MS]\n");
        return 2;
    }
    const std::string kind = argv[1];
    DWORD hold = 2000;
    // Requiring i + 1 < argc ignores a trailing "--hold" that has no value; with several, the last
    // one wins. A non-numeric value parses to 0, so the box is shown only for the single drain of
    // pump(0).
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0) hold = static_cast<DWORD>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    ui::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    const std::wstring language = widen(argv[2]);
    ui::CWindowManagerUI::SetLanguage(language.c_str(), L"zh_CN");
    ui::CWindowManagerUI::SetResourcePath(L"Z:\\nonexistent-skin-folder\\skin");
    ui::CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    // If the dispatcher install fails, the program exits with 1 before any window exists.
    if (utility::MainThreadDispatcher::install() == nullptr) return 1;

    Owner owner;
    if (owner.Create(nullptr, L"owner", WS_POPUP | WS_CLIPCHILDREN, 0) == nullptr) return 1;
    owner.CenterWindow();
    owner.ShowWindow(true, true);
    // Gives the owner time to paint before a box opens over it.
    pump(200);

    const msg::MsgButton ok = msg::defaultButton(nullptr);
    const msg::MsgButton cancel{L"取消", nullptr, false};
    const wchar_t* className = L"MessageBoxWindow";
    // Each kind opens its box over the owner and leaves className set to the class that
    // topWindowOf should look for; the message-box kinds keep MessageBoxWindow.
    if (kind == "notice") {
        msg::showNotice(0, msg::MsgButton{L"好的", nullptr, true}, owner, L"提示", L"模拟器正在安装，请不要关闭");
    } else if (kind == "notice-noicon") {
        msg::showNotice(7, ok, owner, L"提示", L"所选磁盘空间不足 8 GB，<n>请选择其他磁盘。");
    } else if (kind == "question") {
        msg::showQuestion(2, msg::MsgButton{L"立即下载", nullptr, true}, cancel, owner, L"提示",
                          L"检测到您的系统为 32 位，是否下载兼容版本？");
    } else if (kind == "choice") {
        msg::showChoice(ok, cancel, owner, L"", L"提示", L"建议将模拟器安装在固态硬盘上，是否更换到 D 盘？");
    } else if (kind == "exit") {
        // Only for zh_CN, a string bundle holding Yes and No is loaded into the model before the
        // exit box is shown; other languages use whatever the model already holds.
        if (language == L"zh_CN") {
            (void)QMDownloaderModel::create()->loadLanguage(
                L"<StringBundle><String id=\"Yes\">是</String><String id=\"No\">否</String></StringBundle>");
        }
        showExitBox(owner, 1);
        className = L"DownloaderBox";
    } else if (kind == "to32") {
        // Opens the notice the same way the tests do; a null result exits with 1.
        if (msg::BoxWindow::open(std::make_unique<ZKTo32PlayerFrame>(), owner, msg::BoxWindow::Frame{L"32-bit notice"}) ==
            nullptr) {
            return 1;
        }
        className = L"ZKTo32PlayerFrame";
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    // Lets the box be created and painted before its rectangle is read.
    pump(600);
    HWND box = topWindowOf(className);
    // When no box is found, nothing is printed, so a script waiting for "ready" never sees it.
    if (box == nullptr) return 1;
    RECT rc{};
    ::GetWindowRect(box, &rc);
    // The rectangle is in screen coordinates. The flush makes the line reach a piped reader now
    // rather than at exit.
    std::printf("ready %ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    std::fflush(stdout);
    // The box stays up for hold ms; returning then ends the process with its windows.
    pump(hold);
    return 0;
}
