// The figures page 3 shows while a game package downloads.
#pragma once

#include <cstdint>
#include <string>

namespace mainframe {

// "<label><name>", and " (index/count)" when there is more than one package.
std::wstring apkDownloadTitle(const std::wstring& label, const std::wstring& name, int index, int count);

// "512KB / 2M": the bytes received in whole M, or in whole KB below one M, then the
// total in whole M.
std::wstring apkDownloadFigures(std::int64_t received, std::int64_t total);

// The bar: the whole percent received, 3 for 1 and 2 (a bar that barely moved looks
// stuck), never above 99 (the installation still follows); 0 while the total is unknown.
int apkDownloadBarValue(std::int64_t received, std::int64_t total);

}  // namespace mainframe
