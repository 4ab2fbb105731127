/*
 * Sets up what every box test shares. A one-time suite setup initialises COM for the thread,
 * points the window manager at a folder that does not exist so the packed skin archive supplies
 * every file, and installs the main-thread dispatcher. Each test then opens a fresh OwnerWindow
 * and pumps messages so the owner is shown before a box is raised over it. OwnerWindow records its
 * WM_CLOSE codes, its button clicks and its final destruction in public fields that the tests
 * read. TearDown destroys any leftover boxes of the three known classes before the owner, then
 * pumps and resets the quit flag so the next test starts clean.
 */
#include "BoxFixture.h"

#include <objbase.h>

#include "WindowDriver.h"
#include "platform/MainThreadDispatcher.h"
#include "ui/WindowManager.h"
#include "windows/SharedFonts.h"

namespace boxtest {

bool OwnerWindow::open() {
    if (Create(nullptr, L"owner", WS_POPUP | WS_CLIPCHILDREN, 0) == nullptr) return false;
    CenterWindow();
    ShowWindow(true, true);
    ::SetForegroundWindow(GetHWND());
    return true;
}

ui::CWideString OwnerWindow::GetSkinFile() {
    return L"<Window size=\"640,400\"><VerticalLayout bkcolor=\"#FF3A5A80\">"
           L"<Button name=\"ownerbtn\" text=\"owner\" width=\"120\" height=\"40\"/>"
           L"</VerticalLayout></Window>";
}

void OwnerWindow::OnClick(ui::TNotifyInfo& msg) {
    if (msg.pSender != nullptr && msg.pSender->GetName() == L"ownerbtn") {
        ++ownerClicks;
        return;
    }
    WindowImplBase::OnClick(msg);
}

void OwnerWindow::InitWindow() { fonts::registerShared(m_pm); }

LRESULT OwnerWindow::OnClose(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    closeCodes.push_back(wParam);
    // Leaving bHandled FALSE lets the base class go on and close the window, so the close is
    // recorded but never swallowed.
    bHandled = FALSE;
    return 0;
}

void OwnerWindow::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // Set after the base has done its final handling, so TearDown and the tests can tell the HWND
    // is gone without touching it.
    gone = true;
}

void BoxTest::SetUpTestSuite() {
    // Derived suites call this from their own SetUpTestSuite, so the guard keeps the process-wide
    // setup to a single run.
    static bool ready = false;
    if (ready) return;
    ready = true;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ui::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    ui::CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
    // A folder that does not exist: every file comes from the packed skin.
    ui::CWindowManagerUI::SetResourcePath(L"Z:\\nonexistent-skin-folder\\skin");
    ui::CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    ASSERT_NE(nullptr, utility::MainThreadDispatcher::install());
}

void BoxTest::SetUp() {
    windriver::resetQuit();
    owner_ = std::make_unique<OwnerWindow>();
    ASSERT_TRUE(owner_->open());
    windriver::pump(50);
}

void BoxTest::TearDown() {
    // box() returns one window at a time, so each class is drained in a loop until none of it is
    // left.
    for (const wchar_t* name : {L"MessageBoxWindow", L"DownloaderBox", L"ZKTo32PlayerFrame"}) {
        while (HWND open = box(name)) ::DestroyWindow(open);
    }
    // A test may already have closed the owner for real; checking both gone and IsWindow keeps it
    // from being destroyed twice.
    if (!owner_->gone && ::IsWindow(owner())) ::DestroyWindow(owner());
    windriver::pump(20);
    windriver::resetQuit();
}

HWND BoxTest::box(const wchar_t* className) { return windriver::findThreadWindow(className); }

int BoxTest::countWindows(const wchar_t* className) {
    return static_cast<int>(windriver::threadWindows(className).size());
}

}  // namespace boxtest
