// Paint cost of a main-window-sized (640 x 400) per-pixel layered window: the time
// from Create to the first finished paint, and the median and 99th percentile of a
// full repaint (layout cached, every pixel repainted, masked and presented).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/WindowImplBase.h"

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

// A soft-edged rounded body: opaque inside a 10-pixel margin that fades out.
bool writeMask(const std::wstring& path, int width, int height) {
    const int rowBytes = width * 4;
    std::string bytes(54 + static_cast<size_t>(rowBytes) * height, '\0');
    auto put32 = [&bytes](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<DWORD>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<DWORD>(width));
    put32(22, static_cast<DWORD>(height));
    bytes[26] = 1;
    bytes[28] = 32;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            const DWORD alpha = edge >= 10 ? 255 : static_cast<DWORD>(edge * 25);
            const DWORD grey = alpha;  // premultiplied white
            put32(54 + static_cast<size_t>(y) * rowBytes + x * 4, (alpha << 24) | (grey << 16) | (grey << 8) | grey);
        }
    }
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    ::CloseHandle(file);
    return ok;
}

std::wstring markup() {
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

class BenchWindow : public WindowImplBase {
public:
    double firstPaintAt = 0;
    double windowInitAt = 0;
    double firstPaintCost = 0;
    void Notify(TNotifyInfo& msg) override {
        if (windowInitAt == 0 && msg.sType == DUI_MSGTYPE_WINDOWINIT) windowInitAt = nowMs();
        WindowImplBase::Notify(msg);
    }

protected:
    const wchar_t* GetWindowClassName() const override { return L"UiPaintBenchWindow"; }
    CWideString GetSkinFolder() override { return L""; }
    CWideString GetSkinFile() override { return m_markup.c_str(); }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        const double start = nowMs();
        const LRESULT result = WindowImplBase::HandleMessage(uMsg, wParam, lParam);
        if (firstPaintAt == 0 && m_hWnd != nullptr && m_pm.GetOffscreenDC() != nullptr) {
            firstPaintAt = nowMs();
            firstPaintCost = firstPaintAt - start;
        }
        return result;
    }

private:
    std::wstring m_markup = markup();
};

void pumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CWindowManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(1);
    }
}

void report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    const double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    std::printf("%s rounds %zu median_ms %.3f p99_ms %.3f\n", what, samples.size(), median, p99);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"ui_paint_bench";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    if (!writeMask(folder + L"\\bench_mask.bmp", 640, 400)) {
        std::fprintf(stderr, "cannot write the mask\n");
        return 1;
    }
    CWindowManagerUI::SetResourcePath(folder.c_str());
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 300;
    const DWORD holdMs = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 0;

    BenchWindow window;
    const double created = nowMs();
    if (window.Create(nullptr, L"paint bench", WS_POPUP, 0) == nullptr) return 1;
    const double built = nowMs();
    window.CenterWindow();
    window.ShowWindow(true, true);
    const double shown = nowMs();
    while (window.firstPaintAt == 0 && nowMs() - created < 5000) pumpFor(1);
    if (window.firstPaintAt == 0) {
        std::fprintf(stderr, "no paint within 5 s\n");
        return 1;
    }
    std::printf("create_to_first_paint_ms %.2f (window and tree built %.2f, shown %.2f, laid out %.2f, "
                "first paint itself %.2f)\n",
                window.firstPaintAt - created, built - created, shown - created, window.windowInitAt - created,
                window.firstPaintCost);

    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        window.GetManager().Invalidate();
        const double start = nowMs();
        ::SendMessageW(window.GetHWND(), WM_TIMER, UITIMER_LAYEREDPAINT, 0);
        samples.push_back(nowMs() - start);
        pumpFor(0);
    }
    report("full_repaint_640x400_layered", samples);

    // The controls' share alone: the same tree painted into a plain memory bitmap.
    samples.clear();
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

    // The platform's floor: presenting a ready 640 x 400 buffer with UpdateLayeredWindow.
    samples.clear();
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
    for (int i = 0; i < rounds; ++i) {
        POINT dst{0, 0};
        SIZE size{640, 400};
        POINT src{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const double start = nowMs();
        ::UpdateLayeredWindow(plain, plainDc, &dst, &size, buffer, &src, 0, &blend, ULW_ALPHA);
        samples.push_back(nowMs() - start);
        pumpFor(0);
    }
    ::SelectObject(buffer, oldDib);
    ::DeleteObject(dib);
    ::DeleteDC(buffer);
    ::ReleaseDC(plain, plainDc);
    ::DestroyWindow(plain);
    report("update_layered_window_only_640x400", samples);
    if (holdMs > 0) pumpFor(holdMs);  // leaves time for a screenshot
    ::DestroyWindow(window.GetHWND());
    ::DeleteFileW((folder + L"\\bench_mask.bmp").c_str());
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
