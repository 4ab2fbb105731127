// What every box test needs: the shipped skin loaded as the installer loads it, the
// UI-thread dispatcher, and an owner window standing in for the main window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/WindowImplBase.h"

namespace boxtest {

// A plain skinned window that registers the shared fonts as the main window does and
// records the WM_CLOSE codes it receives; it closes for real. Its one button "ownerbtn"
// counts the clicks that reach it.
class OwnerWindow : public ui::WindowImplBase {
public:
    bool open();
    std::vector<WPARAM> closeCodes;
    int ownerClicks = 0;
    bool gone = false;

protected:
    const wchar_t* GetWindowClassName() const override { return L"BoxTestOwner"; }
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override;
    void InitWindow() override;
    void OnClick(ui::TNotifyInfo& msg) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void OnFinalMessage(HWND hWnd) override;
};

class BoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    HWND owner() const { return owner_->GetHWND(); }
    // The open box of that window class; null when none is shown.
    static HWND box(const wchar_t* className = L"MessageBoxWindow");
    static int countWindows(const wchar_t* className);

    std::unique_ptr<OwnerWindow> owner_;
};

}  // namespace boxtest
