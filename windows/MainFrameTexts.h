// Texts and figures the main window computes: UI texts by id, the download figures,
// the steps of the slow installation bars and the tips.
#pragma once

#include <cstdint>
#include <string>

namespace mainframe {

constexpr const wchar_t* kGameTitle = L"Velmarok";

// The skin's multi-language text of an id; the id itself when the table has none.
std::wstring uiText(const wchar_t* id);

// The language the skin's texts are shown in ("zh_CN", "en_US" ...); the window's own
// computed texts (speed, failure cause) follow it.
std::wstring uiLanguage();

// "3.00M / 4.00M": the bytes done in B, KB or M and the total in M, two decimals.
std::wstring downloadFigures(std::int64_t done, std::int64_t total);

// The overall bar during the emulator download: 63 % of the percent, at least 3.
int downloadBarValue(int percent);

// One step of the installation bar, which creeps from 63 to 99 and waits there for the
// real end: the value to show, with the step count advanced.
int installBarStep(int& ticks);

// One step of the game installation bar (3, 4, ... 98); true once it has reached 98.
bool apkBarStep(int& counter);

// The next rotating tip for the variant, advancing the process-wide tip index; empty
// for variants without tips.
std::wstring nextInstallTip(int variant);

}  // namespace mainframe
