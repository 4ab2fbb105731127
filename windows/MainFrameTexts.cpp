/*
 * Computes what the main window shows: skin texts with the id as fallback, the download figures,
 * the bar values, and the rotating tips. The bar functions advance a counter the caller holds, so
 * each caller keeps its own progress between ticks. One file-wide index drives the tips for every
 * variant.
 */
#include "windows/MainFrameTexts.h"

#include <cstdio>
#include <iterator>

#include "platform/ByteUnits.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

namespace mainframe {

namespace {

const wchar_t* const kTipsFull[] = {
    L"全新Fenrova9，突破性能极限，重新定义“硬核模拟器”",
    L"整体性能提升30%，帧率提升10~15帧（80%游戏实测）",
    L"3秒启动，启动模拟器快如闪电（Intel 12600K实测）",
    L"全新功能，手机远程控制模拟器，免费无限制",
    L"不在电脑前，手机随时远程做日常，不废手机不耗电",
    L"深度融合云技术，电脑秒变N台云手机，24h在线玩",
};
// The compatible builds lack the performance claims: the last three tips only.
const wchar_t* const* const kTipsShort = kTipsFull + 3;
constexpr int kTipsShortCount = 3;

// Shared by both tip lists; each branch wraps it by its own list's length.
int g_tipIndex = 0;

// The figures are shown as the single-precision value they were once stored in.
std::wstring twoDecimals(double value) {
    wchar_t buffer[24] = {};
    std::swprintf(buffer, std::size(buffer), L"%0.2f", static_cast<double>(static_cast<float>(value)));
    return buffer;
}

}  // namespace

std::wstring uiText(const wchar_t* id) {
    const wchar_t* text = ui::GetString(id);
    return text != nullptr ? text : id;
}

std::wstring uiLanguage() { return ui::CWindowManagerUI::GetLanguage().ToStdString(); }

std::wstring downloadFigures(std::int64_t done, std::int64_t total) {
    std::wstring doneText;
    // The done part picks its unit by size, while the total is always shown in M.
    if (done < utility::kKiB) {
        doneText = twoDecimals(static_cast<double>(done)) + L"B";
    } else if (done < utility::kMiB) {
        doneText = twoDecimals(static_cast<double>(done) / utility::kKiB) + L"KB";
    } else {
        doneText = twoDecimals(static_cast<double>(done) / utility::kMiB) + L"M";
    }
    return doneText + L" / " + twoDecimals(static_cast<double>(total) / utility::kMiB) + L"M";
}

// Example: 50 gives 31; 1 gives 0, then 1, then the floor of 3. A negative percent also ends at 3.
int downloadBarValue(int percent) {
    int bar = percent * 63 / 100;
    if (bar < 1) bar = percent;
    return bar < 3 ? 3 : bar;
}

// Example: ticks 0 returns 63 and leaves 1. Once past 35 the count is pulled back to 36, so every
// later call returns 99.
int installBarStep(int& ticks) {
    if (ticks > 35) ticks = 36;
    return 63 + ticks++;
}

// A counter of 0 or 1 jumps to 3. From 96 the next value is 97 (false); from 97 it becomes 98 and
// returns true, and it stays at 98 after that.
bool apkBarStep(int& counter) {
    const int previous = counter;
    counter = previous + 1;
    if (previous < 2) {
        counter = 3;
        return false;
    }
    if (counter > 97) {
        counter = 98;
        return true;
    }
    return false;
}

// Variant 3 cycles all six tips; 4 and 5 cycle the last three.
std::wstring nextInstallTip(int variant) {
    if (variant == 3) {
        const std::wstring tip = kTipsFull[g_tipIndex % 6];
        g_tipIndex = (g_tipIndex + 1) % 6;
        return tip;
    }
    if (variant == 4 || variant == 5) {
        const std::wstring tip = kTipsShort[g_tipIndex % kTipsShortCount];
        g_tipIndex = (g_tipIndex + 1) % kTipsShortCount;
        return tip;
    }
    return std::wstring();
}

}  // namespace mainframe
