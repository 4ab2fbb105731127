/*
 * Formats the texts and bar value for a package download. The title adds " (index/count)" only
 * when count is at least 2, so count 3 and index 2 give " (2/3)". The figures use the kMiB unit,
 * or kKiB when less than one kMiB has arrived. The bar takes the truncated percentage and clamps
 * it to the range the header describes.
 */
#include "windows/ApkProgressTexts.h"

#include "platform/ByteUnits.h"

namespace mainframe {

namespace {
constexpr int kBarLeast = 3;
constexpr int kBarMost = 99;
}  // namespace

std::wstring apkDownloadTitle(const std::wstring& label, const std::wstring& name, int index, int count) {
    std::wstring title = label + name;
    if (count >= 2) title += L" (" + std::to_wstring(index) + L"/" + std::to_wstring(count) + L")";
    return title;
}

std::wstring apkDownloadFigures(std::int64_t received, std::int64_t total) {
    const std::int64_t receivedMiB = received / utility::kMiB;
    std::wstring figures = receivedMiB != 0 ? std::to_wstring(receivedMiB) + L"M / "
                                            : std::to_wstring(received / utility::kKiB) + L"KB / ";
    return figures + std::to_wstring(total / utility::kMiB) + L"M";
}

int apkDownloadBarValue(std::int64_t received, std::int64_t total) {
    if (total <= 0 || received <= 0) return 0;
    // Truncates toward zero. 50 of 1000 gives 5, and any amount below 1% stays 0 even though bytes
    // have arrived.
    const int percent = static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    if (percent == 1 || percent == 2) return kBarLeast;
    // A finished or over-full download (100 or more) shows 99.
    return percent > kBarMost ? kBarMost : percent;
}

}  // namespace mainframe
