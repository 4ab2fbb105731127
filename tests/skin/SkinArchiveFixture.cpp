/*
 * Unpacks the shipped skin archive once per process and gives the skin tests its files and a
 * reader for image attribute strings. loadShippedSkin sets the toolkit's static instance, language
 * and a skin folder that does not exist, then loads the archive, so every lookup falls through to
 * it. skinFile calls loadShippedSkin first, so tests can read files in any order. parseImageString
 * walks key='value' pairs into an ImageRef, and readRect splits the four-number rectangles.
 */
#include "SkinArchiveFixture.h"

#include <windows.h>

#include "ui/WindowManager.h"

namespace skin_test {

void loadShippedSkin() {
    // The flag is set before the toolkit calls, so a load that fails is not tried again by later
    // tests in the same process.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    ui::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    ui::CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
    // A folder that does not exist: every lookup goes to the archive.
    ui::CWindowManagerUI::SetResourcePath(L"Z:\\nonexistent-skin-folder\\skin");
    ui::CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
}

std::string skinFile(const std::wstring& name) {
    loadShippedSkin();
    std::string bytes;
    // A failed lookup returns an empty string, which callers read as the file being absent.
    if (!ui::CWindowManagerUI::LoadFileData(name.c_str(), bytes)) return std::string();
    return bytes;
}

const std::vector<std::wstring>& markupFiles() {
    static const std::vector<std::wstring> files = {
        L"mainframe.xml", L"mainframe_xp.xml", L"downloaderbox.xml", L"common/xml_messagebox.xml",
        L"common/xml_messagebox_noicon.xml", L"xml_to32player.xml", L"scrollbar.xml",
    };
    return files;
}

namespace {

// Four decimal integers separated by single characters, as the renderer reads them.
void readRect(const std::wstring& value, int out[4]) {
    const wchar_t* p = value.c_str();
    for (int i = 0; i < 4; ++i) {
        wchar_t* end = nullptr;
        out[i] = static_cast<int>(wcstol(p, &end, 10));
        // Stops on a value with no digits or at the string's end. The remaining slots keep their
        // values, so '3,4' fills two slots and leaves the zeros of a fresh ImageRef in the other
        // two.
        if (end == p || *end == L'\0') return;
        p = end + 1;
    }
}

}  // namespace

ImageRef parseImageString(const std::wstring& text) {
    ImageRef ref;
    ref.file = text;  // a bare file name is a whole image string
    size_t pos = 0;
    // Parsing stops at the first text that is not key='value'. So 'a.png' leaves file as the whole
    // string, while "file='a.png' source='0,0,16,16'" gives file a.png and source 0,0,16,16 with
    // hasSource set.
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] <= L' ') ++pos;
        const size_t eq = text.find(L'=', pos);
        if (eq == std::wstring::npos || eq + 1 >= text.size() || text[eq + 1] != L'\'') break;
        const size_t close = text.find(L'\'', eq + 2);
        if (close == std::wstring::npos) break;
        const std::wstring key = text.substr(pos, eq - pos);
        const std::wstring value = text.substr(eq + 2, close - eq - 2);
        if (key == L"file") ref.file = value;
        if (key == L"source") {
            readRect(value, ref.source);
            ref.hasSource = true;
        }
        // Both spellings fill the same corner rectangle, so whichever comes last wins.
        if (key == L"corner" || key == L"scale9") readRect(value, ref.corner);
        pos = close + 1;
        // Pairs must be separated by one space. Any other character ends parsing and keeps the
        // fields set so far.
        if (pos < text.size() && text[pos] != L' ') break;
    }
    return ref;
}

}  // namespace skin_test
