/*
 * Builds the message-box buttons. SelectionButton copies the action and applies a Look made of
 * three state images and a text colour, plus a fixed layout. CSelectionUI and CSelectionUIRemote
 * each pick one of two looks by isDefault. GetInterface("Selection") lets the box's Notify tell
 * these buttons from other controls.
 */
#include "windows/SelectionButtons.h"

#include <cwchar>

namespace msg {

SelectionButton::SelectionButton(const MsgButton& button, const Look& look)
    : callback_(button.callback) {
    SetText(button.text.c_str());
    // images[0], [1] and [2] are the normal, hot and pushed states, in that order.
    SetNormalImage(look.images[0]);
    SetHotImage(look.images[1]);
    SetPushedImage(look.images[2]);
    SetTextColor(look.textColor);
    SetAttribute(L"height", L"30");
    SetAttribute(L"valign", L"vcenter");
    SetAttribute(L"textpadding", L"20,0,20,0");
    SetAttribute(L"padding", L"10,0,10,0");
    SetAttribute(L"showcursor", L"true");
    SetAttribute(L"minwidthex", L"100");
    SetAttribute(L"font", L"1");
    SetAttribute(L"minwidth", L"90");
    SetAttribute(L"showhtml", L"true");
}

void* SelectionButton::GetInterface(const wchar_t* name) {
    // A null name falls through to the base lookup.
    if (name != nullptr && wcscmp(name, L"Selection") == 0) return this;
    return ui::CButtonUI::GetInterface(name);
}

namespace {

// Each state is a 20-wide slice of one sprite, at x 0, 20 and 40. The 6-pixel corners stay
// unstretched when the button widens.
constexpr SelectionButton::Look kPlainDefault{
    {L"file='common\\btn_bg_default.png' source='0,0,20,28' corner='6,6,6,6'",
     L"file='common\\btn_bg_default.png' source='20,0,40,28' corner='6,6,6,6'",
     L"file='common\\btn_bg_default.png' source='40,0,60,28' corner='6,6,6,6'"},
    0xFF000000};
constexpr SelectionButton::Look kPlainOther{
    {L"file='common\\btn_bg.png' source='0,0,20,28' corner='6,6,6,6'",
     L"file='common\\btn_bg.png' source='20,0,40,28' corner='6,6,6,6'",
     L"file='common\\btn_bg.png' source='40,0,60,28' corner='6,6,6,6'"},
    0xFF17171A};
// The remote default look uses 16-wide slices starting at x 16 on a 32-high sprite.
constexpr SelectionButton::Look kRemoteDefault{
    {L"file='remote\\btn_32.png' source='16,0,32,32' corner='6,6,6,6'",
     L"file='remote\\btn_32.png' source='32,0,48,32' corner='6,6,6,6'",
     L"file='remote\\btn_32.png' source='48,0,64,32' corner='6,6,6,6'"},
    0xFFFFFFFF};
constexpr SelectionButton::Look kRemoteOther{
    {L"file='remote\\btn_cancel.png' source='0,0,20,28' corner='6,6,6,6'",
     L"file='remote\\btn_cancel.png' source='20,0,40,28' corner='6,6,6,6'",
     L"file='remote\\btn_cancel.png' source='40,0,60,28' corner='6,6,6,6'"},
    0xFF17171A};

}  // namespace

// isDefault true takes the default look, and false takes the other one.
CSelectionUI::CSelectionUI(const MsgButton& button)
    : SelectionButton(button, button.isDefault ? kPlainDefault : kPlainOther) {}

CSelectionUIRemote::CSelectionUIRemote(const MsgButton& button)
    : SelectionButton(button, button.isDefault ? kRemoteDefault : kRemoteOther) {}

}  // namespace msg
