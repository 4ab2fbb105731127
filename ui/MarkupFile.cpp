// Loading a markup document from the skin: kept apart from the parser, which needs
// nothing of the window manager.
#include "ui/Markup.h"

#include "ui/WindowManager.h"

namespace ui {

bool CMarkupDoc::LoadFromFile(const wchar_t* name, int encoding) {
    Release();
    DWORD size = 0;
    BYTE* bytes = CWindowManagerUI::LoadFileData(name, size);
    if (bytes == nullptr) return Failed(L"Could not open file", name ? name : L"");
    const bool ok = LoadFromMem(bytes, size, encoding);
    delete[] bytes;
    return ok;
}

}  // namespace ui
