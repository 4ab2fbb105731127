/*
 * Keeps a fixed table of emulator variants, looked up by index or by file-name key.
 */
#include "core/EmulatorVariant.h"

namespace EmulatorVariant {
namespace {

const Row kRows[kCount] = {
    {L"zkplayer3", L"/download/release/zkinst3.0.exe", L"dud"},
    {L"zkplayer4", L"/download/release/zkinst4.0.exe", L"dud4"},
    {L"zkplayer64", L"/download/release/zkinst64.exe", L"dud64"},
    {L"zkplayer9", L"/download/release/zkinst9.0.exe", L"dud9"},
    {L"zkplayer5", L"/download/release/zkinst5.0.exe", L"dud5"},
    {L"zkplayer5(64)", L"/download/release/zkinst5(64).exe", L"dud5(64)"},
    {L"zkplayervk", L"/download/fenrova9/vulkan/zkinstVK_9.1.0.0.exe", L"mnqvk"},
};

}  // namespace

const Row& row(int index) {
    // Index 0 and every out-of-range index, such as -1 or 7, yield row 0.
    if (index < 1 || index >= kCount) return kRows[0];
    return kRows[index];
}

int fromFileNameKey(const std::wstring& key) {
    // Row 0 is scanned too, so its key maps to 0. The comparison is exact and case-sensitive.
    for (int i = 0; i < kCount; ++i) {
        if (key == kRows[i].fileNameKey) return i;
    }
    return -1;
}

}  // namespace EmulatorVariant
