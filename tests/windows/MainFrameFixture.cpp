/*
 * Helpers and fixture steps for driving the real main window through its paint manager. The click
 * helpers let pending layout settle before sending real input, and the readers return a sentinel
 * ("<missing>" or -1) when a control is absent. SetUp and TearDown bracket each test with COM, the
 * shipped skin, faked system facts and a fresh model pointed at a temporary install folder.
 */
#include "MainFrameFixture.h"

#include <objbase.h>

#include "SkinArchiveFixture.h"
#include "core/ProductConfig.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/USystem.h"
#include "support/ModelPeer.h"
#include "ui/DpiAwareness.h"
#include "ui/Progress.h"
#include "ui/StringTable.h"
#include "ui/TabLayout.h"

namespace mainframe_test {

bool clickControl(ui::CWindowManagerUI& pm, const wchar_t* name) {
    // Controls of a page just selected are placed only by the next paint, so lookup waits for
    // layout first, up to 500 ms.
    pumpUntil([&] { return !pm.IsUpdateNeeded(); }, 500);
    return clickControl(pm, pm.FindControl(name));
}

bool clickControl(ui::CWindowManagerUI& pm, ui::CControlUI* control) {
    pumpUntil([&] { return !pm.IsUpdateNeeded(); }, 500);
    const bool clicked = windriver::clickControl(pm.GetPaintWindow(), control);
    // Runs 50 ms of messages so the click's handlers finish before the caller checks the window.
    pump(50);
    return clicked;
}

std::wstring textOf(ui::CWindowManagerUI& pm, const wchar_t* name) {
    ui::CControlUI* control = pm.FindControl(name);
    // The "<missing>" sentinel tells an absent control apart from one with empty text.
    return control != nullptr ? control->GetText().ToStdString() : L"<missing>";
}

bool isVisible(ui::CWindowManagerUI& pm, const wchar_t* name) {
    ui::CControlUI* control = pm.FindControl(name);
    return control != nullptr && control->IsVisible();
}

int progressOf(ui::CWindowManagerUI& pm, const wchar_t* name) {
    auto* bar = dynamic_cast<ui::CProgressUI*>(pm.FindControl(name));
    // Yields -1 when the name is absent or the control is not a progress bar.
    return bar != nullptr ? bar->GetValue() : -1;
}

int selectedPage(ui::CWindowManagerUI& pm) {
    auto* tab = dynamic_cast<ui::CTabLayoutUI*>(pm.FindControl(L"maintab"));
    return tab != nullptr ? tab->GetCurSel() : -1;
}

std::wstring uiText(const wchar_t* id) {
    const wchar_t* text = ui::GetString(id);
    // A missing string-table entry falls back to the id itself.
    return text != nullptr ? text : id;
}

void MainFrameTest::SetUp() {
    // As the installer does at start: the windows then see the display's DPI (the
    // prefix's, 96 unless the run is under tests/at-dpi.sh).
    ui::EnableDpiAwareness();
    CoInitialize(nullptr);
    skin_test::loadShippedSkin();
    common::initLog();
    utility::usystem::overrideSystemFacts({10, 1});
    // Ends any model left by an earlier test, so the create in resetModel starts a new one.
    QMDownloaderModel::uninit();
    installDir = dir.path() + L"\\game\\";
    CreateDirectoryW(installDir.c_str(), nullptr);
    resetModel();
    // Clears any quit seen during setup, so quitPosted reflects only the test's own actions.
    windriver::resetQuit();
}

void MainFrameTest::resetModel() {
    model = QMDownloaderModel::create();
    inside(model).installDir_ = installDir;
    inside(model).seams_.appDataDir = dir.path();
    inside(model).seams_.driveProbe = &drives;
}

void MainFrameTest::openWindow(int variant) {
    ProductConfig::instance().setVariant(variant);
    frame = new QMDownloaderMainFrame();
    hwnd = frame->Create(nullptr, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
    ASSERT_NE(hwnd, nullptr);
    frame->CenterWindow();
    frame->ShowWindow(true, true);
    pump(150);
    windriver::resetQuit();
}

void MainFrameTest::closeWindow() {
    if (windowAlive()) DestroyWindow(hwnd);
    pump(50);
    // After this, pm() must not be called until openWindow runs again.
    frame = nullptr;
}

void MainFrameTest::TearDown() {
    closeWindow();
    QMDownloaderModel::uninit();
    utility::usystem::overrideSystemFacts({});
    // Restores the variant that openWindow uses by default.
    ProductConfig::instance().setVariant(3);
    pump(50);
    CoUninitialize();
}

}  // namespace mainframe_test
