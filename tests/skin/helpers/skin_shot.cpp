// skin_shot MARKUP LANGUAGE [PAGE] [--bmp OUT.bmp] [--hold MS]
//
// Shows one markup file of the shipped skin (the packed archive linked in as ZIPRES 129)
// in a plain skinned window, in the given language ("zh_CN", "en_US" ...), with page PAGE
// of "maintab" selected when given. Once the window has painted it prints
// "ready LEFT TOP RIGHT BOTTOM" (screen rectangle) and, with --bmp, writes what the screen
// shows in that rectangle as a 24-bit BMP; then it keeps the window up for --hold ms
// (default 0) so that an outside grabber can take the screen too, and exits.
//
// Nothing of the installer's window code runs: texts that code sets at start stay as the
// markup has them, which is the point when checking what the skin alone shows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/TabLayout.h"
#include "ui/WindowImplBase.h"
#include "ui/WindowManager.h"

namespace {

std::wstring widen(const char* text) {
    std::wstring out;
    while (text != nullptr && *text != '\0') out += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
    return out;
}

class ShotWindow : public ui::WindowImplBase {
public:
    explicit ShotWindow(std::wstring markup) : m_markup(std::move(markup)) {}
    bool finished = false;

protected:
    const wchar_t* GetWindowClassName() const override { return L"SkinShotWindow"; }
    ui::CWideString GetSkinFolder() override { return L""; }
    ui::CWideString GetSkinFile() override { return m_markup.c_str(); }

    // The dialogs declare no fonts of their own: they rely on the shared ones the main
    // window registers at start, so every window here registers them the same way.
    void InitWindow() override {
        m_pm.SetDefaultFont(L"微软雅黑", 12, false, false, false, true);
        for (int id = 0; id <= 6; ++id) m_pm.AddFont(id, L"微软雅黑", 12 + 2 * id, false, false, false, true);
    }

    void OnFinalMessage(HWND hWnd) override {
        WindowImplBase::OnFinalMessage(hWnd);
        finished = true;
    }

private:
    std::wstring m_markup;
};

void pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!ui::CWindowManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(5);
    } while (::GetTickCount() - start < ms);
}

// The screen's pixels in rc, bottom-up 24-bit rows as a BMP file wants them.
bool writeScreenBmp(const RECT& rc, const std::wstring& path) {
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bmp != nullptr) {
        HGDIOBJ old = ::SelectObject(mem, bmp);
        ::BitBlt(mem, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
        ::GdiFlush();
        const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        const DWORD imageBytes = stride * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        file.bfSize = file.bfOffBits + imageBytes;
        bmi.bmiHeader.biSizeImage = imageBytes;
        if (FILE* out = _wfopen(path.c_str(), L"wb")) {
            ok = fwrite(&file, sizeof(file), 1, out) == 1 && fwrite(&bmi.bmiHeader, sizeof(BITMAPINFOHEADER), 1, out) == 1 &&
                 fwrite(bits, 1, imageBytes, out) == imageBytes;
            ok = fclose(out) == 0 && ok;
        }
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
    }
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: skin_shot MARKUP LANGUAGE [PAGE] [--bmp OUT.bmp] [--hold MS]\n");
        return 2;
    }
    const std::wstring markup = widen(argv[1]);
    const std::wstring language = widen(argv[2]);
    int page = -1;
    std::wstring bmpPath;
    DWORD holdMs = 0;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--bmp") == 0 && i + 1 < argc) {
            bmpPath = widen(argv[++i]);
        } else if (strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            holdMs = static_cast<DWORD>(atoi(argv[++i]));
        } else {
            page = atoi(argv[i]);
        }
    }

    // Start-up in the installer's order: instance (layered windows need the OS version it
    // reads), language before the string table loads, then the archive and its table.
    ui::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    ui::CWindowManagerUI::SetLanguage(language.c_str(), L"zh_CN");
    ui::CWindowManagerUI::SetResourcePath(L"Z:\\nonexistent-skin-folder\\skin");  // every file from the archive
    ui::CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");

    auto* window = new ShotWindow(markup);
    if (window->Create(nullptr, L"skin shot", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOPMOST) == nullptr) {
        fprintf(stderr, "skin_shot: cannot build %s\n", argv[1]);
        delete window;
        return 1;
    }
    int status = 0;
    if (page >= 0) {
        auto* tabs = static_cast<ui::CTabLayoutUI*>(window->GetManager().FindControl(L"maintab"));
        if (tabs == nullptr || !tabs->SelectItem(page)) {
            fprintf(stderr, "skin_shot: %s has no page %d of \"maintab\"\n", argv[1], page);
            status = 3;
        }
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    ::SetForegroundWindow(window->GetHWND());
    // Layout, first paint and the layered update all run from the queue; give them time.
    pump(1200);
    ::RedrawWindow(window->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pump(600);

    RECT rc{};
    ::GetWindowRect(window->GetHWND(), &rc);
    printf("ready %ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    fflush(stdout);
    if (!bmpPath.empty() && !writeScreenBmp(rc, bmpPath)) {
        fprintf(stderr, "skin_shot: cannot write the capture\n");
        status = 1;
    }
    pump(holdMs);
    window->Close(0);
    const DWORD start = ::GetTickCount();
    while (!window->finished && ::GetTickCount() - start < 3000) pump(20);
    // OnFinalMessage of the base leaves the object to its owner.
    if (window->finished) delete window;
    return status;
}
