/*
 * Registers the shared dialog fonts and the default font under one face, adding each id only when
 * the manager lacks that exact font.
 */
#include "windows/DialogFonts.h"

namespace msg {

namespace {

constexpr const wchar_t* kFace = L"微软雅黑";

}  // namespace

void useDialogFonts(ui::CWindowManagerUI& manager, int lastId) {
    for (int id = 0; id <= lastId; ++id) {
        // Sizes grow by 2 per id: id 0 is 12 and id 2 is 16.
        const int size = 12 + 2 * id;
        const ui::TFontInfo* present = manager.GetFontInfo(id);
        // An absent id answers with the default font.
        const bool same = present != manager.GetDefaultFontInfo() && present->iSize == size &&
                          present->sFontName == kFace && !present->bBold && !present->bUnderline &&
                          !present->bItalic;
        // The field comparison is skipped when the default font answers, so an absent id is always
        // added.
        if (!same) manager.AddFont(id, kFace, size, false, false, false, true);
    }
    manager.SetDefaultFont(kFace, 12, false, false, false);
}

}  // namespace msg
