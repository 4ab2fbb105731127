// Paint cost of the main window: the shipped skin's "mainframe.xml" (the packed archive
// linked in as ZIPRES 129, as the installer carries it) in its per-pixel layered window,
// 640 x 400 at 96 DPI and 960 x 600 at 144 DPI.
//   - a full repaint (layout cached, every pixel repainted and masked on the UI thread):
//     median and 99th percentile, on the first page and on every page, and beside it the
//     time until the frame's present (on the window's present thread) has ended;
//   - each page switch: how many frames it costs and how long they take;
// then, for comparison with earlier figures, a synthetic 640 x 400 window of gradients
// and translucent labels, the controls' share alone, and the platform's floor (presenting
// a ready buffer).
//
//   bench_ui_paint [ROUNDS] [HOLD_MS] [present]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/BmpBytes.h"
#include "support/FileBytes.h"
#include "ui/TabLayout.h"
#include "ui/WindowImplBase.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The pages of "maintab" the installer shows (5 is never selected).
constexpr int kPages[] = {0, 1, 2, 3, 4, 6, 7};

std::wstring syntheticMarkup() {
    std::wstring m =
        L"<Window size=\"640,400\" caption=\"0,0,0,40\" layeredimage=\"file='bench_mask.bmp'\">"
        L"<Font id=\"0\" name=\"Tahoma\" size=\"12\" default=\"true\"/>"
        L"<VerticalLayout bkcolor=\"#FF1B2030\" bkcolor2=\"#FF30405A\" inset=\"10,8,10,12\">"
        L"<HorizontalLayout height=\"40\" bkcolor=\"#FF06061F\">"
        L"<Label text=\"ZKPlayer Velmarok\" textcolor=\"#FFFFFFFF\" width=\"300\"/><Control/>"
        L"<Button name=\"minbtn\" width=\"32\" bkcolor=\"#FF404060\"/>"
        L"<Button name=\"closebtn\" width=\"32\" bkcolor=\"#FF604040\"/></HorizontalLayout>"
        L"<VerticalLayout inset=\"40,20,40,20\" childpadding=\"6\">";
    for (int row = 0; row < 8; ++row) {
        m += L"<HorizontalLayout height=\"30\" childpadding=\"6\">";
        for (int col = 0; col < 5; ++col) {
            wchar_t color[16];
            swprintf(color, 16, L"#E0%02X%02X%02X", 40 + row * 20, 60 + col * 30, 200 - row * 10);
            m += std::wstring(L"<Label text=\"item ") + std::to_wstring(row * 5 + col) + L"\" bkcolor=\"" + color +
                 L"\" textcolor=\"#FFFFFFFF\" bordersize=\"1\" bordercolor=\"#FF101010\"/>";
        }
        m += L"</HorizontalLayout>";
    }
    m += L"</VerticalLayout></VerticalLayout></Window>";
    return m;
}

// A soft-edged rounded body for the synthetic window: opaque inside a 10-pixel margin
// that fades out (premultiplied white).
bool writeMask(const std::wstring& path, int width, int height) {
    return testing_support::writeFile(path, testing_support::bmpBytes(width, height, 32, [&](int x, int y) {
        const int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
        const DWORD alpha = edge >= 10 ? 255 : static_cast<DWORD>(edge * 25);
        return (alpha << 24) | (alpha << 16) | (alpha << 8) | alpha;
    }));
}

class BenchWindow : public WindowImplBase {
public:
    explicit BenchWindow(std::wstring markup, bool skinFonts) : m_markup(std::move(markup)), m_skinFonts(skinFonts) {}
    double firstPaintAt = 0;
    double windowInitAt = 0;
    double firstPaintCost = 0;
    double paintMs = 0;  // spent in the repaint timer's messages
    void Notify(TNotifyInfo& msg) override {
        if (windowInitAt == 0 && msg.sType == DUI_MSGTYPE_WINDOWINIT) windowInitAt = nowMs();
        WindowImplBase::Notify(msg);
    }

protected:
    const wchar_t* GetWindowClassName() const override { return L"UiPaintBenchWindow"; }
    CWideString GetSkinFolder() override { return L""; }
    CWideString GetSkinFile() override { return m_markup.c_str(); }
    // As the installer's windows have them: the shared fonts registered at start.
    void InitWindow() override {
        if (!m_skinFonts) return;
        m_pm.SetDefaultFont(L"微软雅黑", 12, false, false, false, true);
        for (int id = 0; id <= 6; ++id) m_pm.AddFont(id, L"微软雅黑", 12 + 2 * id, false, false, false, true);
    }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        const double start = nowMs();
        const LRESULT result = WindowImplBase::HandleMessage(uMsg, wParam, lParam);
        const double end = nowMs();
        if (uMsg == WM_TIMER && wParam == UITIMER_LAYEREDPAINT) paintMs += end - start;
        if (firstPaintAt == 0 && m_hWnd != nullptr && m_pm.GetOffscreenDC() != nullptr) {
            firstPaintAt = end;
            firstPaintCost = end - start;
        }
        return result;
    }

private:
    std::wstring m_markup;
    bool m_skinFonts;
};

void pumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CWindowManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(1);
    } while (::GetTickCount() - start < ms);
}

struct Figures {
    double median = 0;
    double p99 = 0;
};

Figures report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Figures f{samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]};
    std::printf("%s rounds %zu median_ms %.3f p99_ms %.3f\n", what, samples.size(), f.median, f.p99);
    return f;
}

bool openWindow(BenchWindow& window) {
    const double created = nowMs();
    if (window.Create(nullptr, L"paint bench", WS_POPUP, 0) == nullptr) return false;
    const double built = nowMs();
    window.CenterWindow();
    window.ShowWindow(true, true);
    const double shown = nowMs();
    while (window.firstPaintAt == 0 && nowMs() - created < 5000) pumpFor(1);
    if (window.firstPaintAt == 0) {
        std::fprintf(stderr, "no paint within 5 s\n");
        return false;
    }
    pumpFor(100);  // whatever the first frame left to settle
    std::printf("create_to_first_paint_ms %.2f (window and tree built %.2f, shown %.2f, laid out %.2f, "
                "first paint itself %.2f)\n",
                window.firstPaintAt - created, built - created, shown - created, window.windowInitAt - created,
                window.firstPaintCost);
    return true;
}

// The most messages one full repaint took (a large change of a shown window is composed
// band by band, one message each).
unsigned g_mostBands = 0;

// Everything invalidated, then one tick of the repaint timer and the band messages it
// posts until the frame is counted: the whole frame drawn and masked on the UI thread,
// the sum of those messages being what holds it (samples). A layered window's present
// runs on a thread of its own; toScreen, when given, gets the time until that present
// has ended too, so Wine's share of a frame stays in sight.
std::vector<double> fullRepaints(BenchWindow& window, int rounds, std::vector<double>* toScreen = nullptr) {
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(rounds));
    ui::LayeredPresenter& presenter = window.GetManager().GetPresenter();
    for (int i = 0; i < rounds; ++i) {
        window.GetManager().Invalidate();
        const unsigned presents = presenter.Presents();
        const unsigned frames = window.GetManager().GetFrameCount();
        const double start = nowMs();
        ::SendMessageW(window.GetHWND(), WM_TIMER, UITIMER_LAYEREDPAINT, 0);
        double held = nowMs() - start;
        unsigned bands = 1;
        MSG msg;
        while (window.GetManager().GetFrameCount() == frames &&
               ::PeekMessageW(&msg, window.GetHWND(), WM_TIMER, WM_TIMER, PM_REMOVE)) {
            const double at = nowMs();
            ::DispatchMessageW(&msg);
            if (msg.wParam == UITIMER_LAYEREDPAINT) {
                held += nowMs() - at;
                ++bands;
            }
        }
        g_mostBands = std::max(g_mostBands, bands);
        samples.push_back(held);
        if (toScreen != nullptr) {
            while (presenter.Presents() == presents && nowMs() - start < 1000) pumpFor(0);
            toScreen->push_back(nowMs() - start);
        }
        pumpFor(0);
    }
    return samples;
}

// The main window at the manager's present scale: a full repaint on every page, and the
// frames each switch to a page costs. Returns the first page's figures; worst is the
// highest median of all pages, frames the most frames one switch took.
Figures mainWindowAt(BenchWindow& window, const char* scale, int rounds, double& worst, unsigned& frames,
                     Figures& toScreen) {
    auto* tabs = static_cast<CTabLayoutUI*>(window.GetManager().FindControl(L"maintab"));
    Figures first;
    worst = 0;
    frames = 0;
    int from = tabs != nullptr ? tabs->GetCurSel() : 0;
    for (int page : kPages) {
        if (tabs != nullptr && page != tabs->GetCurSel()) {
            const unsigned before = window.GetManager().GetFrameCount();
            window.paintMs = 0;
            tabs->SelectItem(page);
            pumpFor(150);
            const unsigned took = window.GetManager().GetFrameCount() - before;
            const RECT area = window.GetManager().GetLastFrameRect();
            std::printf("page_switch_%s %d->%d frames %u paint_ms %.2f last_frame %ldx%ld\n", scale, from, page, took,
                        window.paintMs, area.right - area.left, area.bottom - area.top);
            frames = std::max(frames, took);
            from = page;
        }
        char what[96];
        std::snprintf(what, sizeof(what), "full_repaint_main_window_%s_page%d", scale, page);
        std::vector<double> screen;
        const Figures f = report(what, fullRepaints(window, page == 0 ? rounds : std::max(20, rounds / 5), &screen));
        std::snprintf(what, sizeof(what), "to_screen_main_window_%s_page%d", scale, page);
        const Figures shown = report(what, screen);
        if (page == 0) {
            first = f;
            toScreen = shown;
        }
        worst = std::max(worst, f.median);
    }
    if (tabs != nullptr) tabs->SelectItem(0);
    pumpFor(100);
    return first;
}

void mainWindow(int rounds) {
    BenchWindow window(L"mainframe.xml", true);
    if (!openWindow(window)) return;
    double worst = 0;
    unsigned frames = 0;
    Figures shown;
    const Figures at96 = mainWindowAt(window, "96dpi", rounds, worst, frames, shown);
    std::printf("full_repaint_main_window_96dpi rounds %d median_ms %.3f p99_ms %.3f worst_page_median_ms %.3f\n",
                rounds, at96.median, at96.p99, worst);
    std::printf("to_screen_main_window_96dpi rounds %d median_ms %.3f p99_ms %.3f\n", rounds, shown.median, shown.p99);
    std::printf("page_switch_frames_max_96dpi %u\n", frames);
    std::printf("full_repaint_messages_max_96dpi %u\n", g_mostBands);
    g_mostBands = 0;

    // As a move to a 150 % monitor does it: the new scale first, then the suggested size.
    RECT rc{};
    ::GetWindowRect(window.GetHWND(), &rc);
    RECT suggested{rc.left, rc.top, rc.left + 960, rc.top + 600};
    ::SendMessageW(window.GetHWND(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    pumpFor(300);
    const Figures at144 = mainWindowAt(window, "144dpi", rounds, worst, frames, shown);
    std::printf("full_repaint_main_window_144dpi rounds %d median_ms %.3f p99_ms %.3f worst_page_median_ms %.3f\n",
                rounds, at144.median, at144.p99, worst);
    std::printf("page_switch_frames_max_144dpi %u\n", frames);
    std::printf("full_repaint_messages_max_144dpi %u\n", g_mostBands);
    ::DestroyWindow(window.GetHWND());
    pumpFor(50);
}

void synthetic(int rounds, DWORD holdMs) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ui_paint_bench";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    if (!writeMask(folder + L"\\bench_mask.bmp", 640, 400)) {
        std::fprintf(stderr, "cannot write the mask\n");
        return;
    }
    CWindowManagerUI::SetResourcePath(folder.c_str());
    BenchWindow window(syntheticMarkup(), false);
    if (openWindow(window)) {
        report("full_repaint_640x400_layered", fullRepaints(window, rounds));

        // The controls' share alone: the same tree painted into a plain memory bitmap.
        std::vector<double> samples;
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 640, 400);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        for (int i = 0; i < rounds; ++i) {
            const double start = nowMs();
            ::SendMessageW(window.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
            ::GdiFlush();
            samples.push_back(nowMs() - start);
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        report("controls_only_640x400", samples);
        if (holdMs > 0) pumpFor(holdMs);  // leaves time for a screenshot
        ::DestroyWindow(window.GetHWND());
    }
    ::DeleteFileW((folder + L"\\bench_mask.bmp").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// The platform's floor: presenting a ready 640 x 400 buffer with UpdateLayeredWindow.
void presentFloor(int rounds) {
    std::vector<double> samples;
    HWND plain = ::CreateWindowExW(WS_EX_LAYERED, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400, nullptr,
                                   nullptr, nullptr, nullptr);
    HDC plainDc = ::GetDC(plain);
    HDC buffer = ::CreateCompatibleDC(plainDc);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 640;
    bmi.bmiHeader.biHeight = -400;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(plainDc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldDib = ::SelectObject(buffer, dib);
    std::fill_n(static_cast<DWORD*>(bits), 640 * 400, 0xFF203040u);
    // With the place and size given each time, and then without them (the window stays
    // where it is): the second is what a frame of a window that has not moved needs.
    std::vector<double> inPlace;
    for (int i = 0; i < rounds * 2; ++i) {
        POINT dst{0, 0};
        SIZE size{640, 400};
        POINT src{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const bool place = i < rounds;
        const double start = nowMs();
        ::UpdateLayeredWindow(plain, plainDc, place ? &dst : nullptr, place ? &size : nullptr, buffer, &src, 0,
                              &blend, ULW_ALPHA);
        (place ? samples : inPlace).push_back(nowMs() - start);
        pumpFor(0);
    }
    report("update_layered_window_only_640x400", samples);
    report("update_layered_window_only_640x400_in_place", inPlace);

    // Whether the system's cost follows the part handed as changed: the same in-place frame
    // with all of it changed and with a progress text's strip changed, for an opaque frame
    // and for one whose corners are transparent (a shaped window, as the skin's mask makes).
    using Indirect = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
    const auto indirect = reinterpret_cast<Indirect>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindowIndirect")));
    if (indirect != nullptr) {
        const RECT whole{0, 0, 640, 400};
        const RECT strip{40, 300, 240, 320};
        for (const bool shaped : {false, true}) {
            auto* pixels = static_cast<DWORD*>(bits);
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const int edge = std::min(std::min(x, 639 - x), std::min(y, 399 - y));
                    pixels[y * 640 + x] = shaped && edge < 10 ? 0u : 0xFF203040u;
                }
            }
            std::vector<double> plainTimes;
            for (const RECT* dirty : {&whole, &strip}) {
                std::vector<double> times;
                for (int i = 0; i < rounds; ++i) {
                    POINT src{0, 0};
                    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                    UPDATELAYEREDWINDOWINFO info{};
                    info.cbSize = sizeof(info);
                    info.hdcDst = plainDc;
                    info.hdcSrc = buffer;
                    info.pptSrc = &src;
                    info.pblend = &blend;
                    info.dwFlags = ULW_ALPHA;
                    info.prcDirty = dirty;
                    pixels[(dirty->top + 1) * 640 + dirty->left + 1 + (i % 100)] ^= 0x00101010u;
                    const double start = nowMs();
                    (void)indirect(plain, &info);
                    times.push_back(nowMs() - start);
                    pumpFor(0);
                    // The same frame without a changed part, interleaved, as a system without
                    // the indirect call gets it.
                    if (dirty == &strip) {
                        const double plainStart = nowMs();
                        (void)::UpdateLayeredWindow(plain, plainDc, nullptr, nullptr, buffer, &src, 0, &blend, ULW_ALPHA);
                        plainTimes.push_back(nowMs() - plainStart);
                        pumpFor(0);
                    }
                }
                report(shaped ? (dirty == &whole ? "indirect_in_place_shaped_whole_640x400"
                                                 : "indirect_in_place_shaped_strip_200x20")
                              : (dirty == &whole ? "indirect_in_place_opaque_whole_640x400"
                                                 : "indirect_in_place_opaque_strip_200x20"),
                       times);
            }
            report(shaped ? "plain_in_place_shaped_interleaved_640x400" : "plain_in_place_opaque_interleaved_640x400",
                   plainTimes);
        }
    }
    ::SelectObject(buffer, oldDib);
    ::DeleteObject(dib);
    ::DeleteDC(buffer);
    ::ReleaseDC(plain, plainDc);
    ::DestroyWindow(plain);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Start-up in the installer's order: instance (layered windows need the OS version it
    // reads), language before the string table loads, then the archive and its table.
    CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
    CWindowManagerUI::SetResourcePath(L"Z:\\nonexistent-skin-folder\\skin");  // every file from the archive
    CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 300;
    const DWORD holdMs = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 0;
    // "present" as the third argument: the platform's floor alone.
    const bool floorOnly = argc > 3 && std::wstring(argv[3]) == L"present";
    if (!floorOnly) {
        mainWindow(rounds);
        synthetic(rounds, holdMs);
    }
    presentFloor(rounds);
    return 0;
}
