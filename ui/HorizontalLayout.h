// Lines its children up left to right; children without a width share what the
// others leave.
#pragma once

#include "ui/Container.h"

namespace ui {

class CHorizontalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;

    // Drag-resizing by a separator; kept for markup compatibility.
    void SetSepWidth(int width) { m_iSepWidth = width; }
    int GetSepWidth() const { return m_iSepWidth; }
    void SetSepImmMode(bool immediately) { m_bImmMode = immediately; }
    bool IsSepImmMode() const { return m_bImmMode; }

private:
    int m_iSepWidth = 0;
    bool m_bImmMode = false;
};

}  // namespace ui
