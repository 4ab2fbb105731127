// Stacks its children top to bottom; children without a height share what the
// others leave.
#pragma once

#include "ui/Container.h"

namespace ui {

class CVerticalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;

    // Drag-resizing by a separator; kept for markup compatibility.
    void SetSepHeight(int height) { m_iSepHeight = height; }
    int GetSepHeight() const { return m_iSepHeight; }
    void SetSepImmMode(bool immediately) { m_bImmMode = immediately; }
    bool IsSepImmMode() const { return m_bImmMode; }

private:
    int m_iSepHeight = 0;
    bool m_bImmMode = false;
};

}  // namespace ui
