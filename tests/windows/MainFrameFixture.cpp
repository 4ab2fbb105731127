#include "MainFrameFixture.h"

#include <objbase.h>

#include "SkinArchiveFixture.h"
#include "core/ProductConfig.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/USystem.h"
#include "ui/Progress.h"
#include "ui/StringTable.h"
#include "ui/TabLayout.h"

namespace mainframe_test {

namespace {

bool g_quit = false;

ui::CControlUI* CALLBACK matchName(ui::CControlUI* control, LPVOID data) {
    const auto* name = static_cast<const wchar_t*>(data);
    return control->GetName() == name && control->IsVisible() ? control : nullptr;
}

}  // namespace

void pump(DWORD ms) {
    pumpUntil([] { return false; }, ms);
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                g_quit = true;
                continue;
            }
            if (!ui::CWindowManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool quitPosted() { return g_quit; }

ui::CControlUI* visibleControl(ui::CWindowManagerUI& pm, const wchar_t* name) {
    if (pm.GetRoot() == nullptr) return nullptr;
    return pm.GetRoot()->FindControl(matchName, const_cast<wchar_t*>(name), ui::UIFIND_ALL);
}

bool clickControl(ui::CWindowManagerUI& pm, const wchar_t* name) {
    // A page just selected is laid out by the next paint.
    pumpUntil([&] { return !pm.IsUpdateNeeded(); }, 500);
    ui::CControlUI* control = visibleControl(pm, name);
    if (control == nullptr) return false;
    const RECT rc = control->GetPos();
    if (rc.right <= rc.left || rc.bottom <= rc.top) return false;
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    const LPARAM at = MAKELPARAM(pt.x, pt.y);
    HWND window = pm.GetPaintWindow();
    POINT screen = pt;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, at);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (IsWindow(window)) SendMessageW(window, WM_LBUTTONUP, 0, at);
    pump(50);
    return true;
}

void pressKey(HWND window, WPARAM key) {
    SendMessageW(window, WM_KEYDOWN, key, 1);
    if (IsWindow(window)) SendMessageW(window, WM_KEYUP, key, 0xC0000001);
    pump(50);
}

std::wstring textOf(ui::CWindowManagerUI& pm, const wchar_t* name) {
    ui::CControlUI* control = pm.FindControl(name);
    return control != nullptr ? control->GetText().ToStdString() : L"<missing>";
}

bool isVisible(ui::CWindowManagerUI& pm, const wchar_t* name) {
    ui::CControlUI* control = pm.FindControl(name);
    return control != nullptr && control->IsVisible();
}

int progressOf(ui::CWindowManagerUI& pm, const wchar_t* name) {
    auto* bar = dynamic_cast<ui::CProgressUI*>(pm.FindControl(name));
    return bar != nullptr ? bar->GetValue() : -1;
}

int selectedPage(ui::CWindowManagerUI& pm) {
    auto* tab = dynamic_cast<ui::CTabLayoutUI*>(pm.FindControl(L"maintab"));
    return tab != nullptr ? tab->GetCurSel() : -1;
}

std::wstring uiText(const wchar_t* id) {
    const wchar_t* text = ui::GetString(id);
    return text != nullptr ? text : id;
}

void MainFrameTest::SetUp() {
    CoInitialize(nullptr);
    skin_test::loadShippedSkin();
    common::initLog();
    utility::usystem::overrideSystemFacts({10, 1});
    QMDownloaderModel::destroyInstance();
    installDir = dir.path() + L"\\game\\";
    CreateDirectoryW(installDir.c_str(), nullptr);
    resetModel();
    g_quit = false;
}

void MainFrameTest::resetModel() {
    model = QMDownloaderModel::instance();
    model->installDir_ = installDir;
    model->appDataDir_ = dir.path();
    model->driveProbe_ = &drives;
}

void MainFrameTest::openWindow(int variant) {
    ProductConfig::instance().setVariant(variant);
    frame = new QMDownloaderMainFrame();
    hwnd = frame->Create(nullptr, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
    ASSERT_NE(hwnd, nullptr);
    frame->CenterWindow();
    frame->ShowWindow(true, true);
    pump(150);
    g_quit = false;
}

void MainFrameTest::closeWindow() {
    if (windowAlive()) DestroyWindow(hwnd);
    pump(50);
    frame = nullptr;
}

void MainFrameTest::TearDown() {
    closeWindow();
    QMDownloaderModel::uninit();
    utility::usystem::overrideSystemFacts({});
    ProductConfig::instance().setVariant(3);
    pump(50);
    CoUninitialize();
}

}  // namespace mainframe_test
