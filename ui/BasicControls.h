// Control classes the markup may name that no window of the product uses: they
// behave as their base control and report their element name. The standard
// controls are included here so the dialog builder finds every class in one place.
#pragma once

#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Option.h"
#include "ui/Progress.h"

// Declares a control class that adds nothing but its element name.
#define UI_DECLARE_PLAIN_CONTROL(ClassName, BaseName)                 \
    class ClassName : public BaseName {                               \
    public:                                                           \
        const wchar_t* GetClass() const override;                     \
        void* GetInterface(const wchar_t* name) override;             \
    }

namespace ui {

UI_DECLARE_PLAIN_CONTROL(CTextUI, CLabelUI);
UI_DECLARE_PLAIN_CONTROL(CSliderUI, CProgressUI);
UI_DECLARE_PLAIN_CONTROL(CDateTimeUI, CLabelUI);
UI_DECLARE_PLAIN_CONTROL(CActiveXUI, CControlUI);
UI_DECLARE_PLAIN_CONTROL(CWebBrowserUI, CActiveXUI);
UI_DECLARE_PLAIN_CONTROL(CGifAnimUI, CControlUI);
UI_DECLARE_PLAIN_CONTROL(CListHeaderItemUI, CControlUI);
UI_DECLARE_PLAIN_CONTROL(CListLabelElementUI, CControlUI);
UI_DECLARE_PLAIN_CONTROL(CListTextElementUI, CListLabelElementUI);

}  // namespace ui
