// A selectable button: alone it toggles, in a named group of the same window
// exactly one is selected. Sends "selectchanged".
#pragma once

#include <vector>

#include "ui/Button.h"

namespace ui {

class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;

    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init = true) override;
    bool Activate() override;
    void SetEnabled(bool enable = true) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    bool SizeFollowsText() const override { return true; }

    const CWideString& GetGroup() const { return m_sGroupName; }
    void SetGroup(const wchar_t* group);
    bool IsSelected() const { return m_bSelected; }
    void Selected(bool selected, bool notify = true);

    void SetSelectedImage(const wchar_t* image) { SetDrawInfoString(m_diSelected, image); }
    void SetSelectedHotImage(const wchar_t* image) { SetDrawInfoString(m_diSelectedHot, image); }
    void SetSelectedDisabledImage(const wchar_t* image) { SetDrawInfoString(m_diSelectedDisabled, image); }
    void SetSelectedBkColor(DWORD color) { m_dwSelectedBkColor = color; }
    void SetSelectedTextColor(DWORD color) { m_dwSelectedTextColor = color; }

    // The options of a window registered under a group name, in registration order.
    static std::vector<COptionUI*> GetGroupMembers(CWindowManagerUI* manager, const wchar_t* group);

private:
    void JoinGroup();
    void LeaveGroup();

    bool m_bSelected = false;
    CWideString m_sGroupName;
    CWindowManagerUI* m_pGroupManager = nullptr;  // where this option is registered
    TDrawInfo m_diSelected;
    TDrawInfo m_diSelectedHot;
    TDrawInfo m_diSelectedDisabled;
    DWORD m_dwSelectedBkColor = 0;
    DWORD m_dwSelectedTextColor = 0;
};

// An option under its own element name.
class CCheckBoxUI : public COptionUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
};

}  // namespace ui
