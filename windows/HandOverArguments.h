// The argument text that hands a game over to the emulator, which fetches it itself.
#pragma once

#include <string>

#include "core/GameApkInfo.h"

namespace handover {

enum class Rule { AppStore, GameId, Package };

// "apk=…|show=true|package=…" and the rule's own pieces. The emulator reads "|" and ";"
// as separators and the whole text travels as one quoted argument, so a value from the
// configuration service that holds a separator, a quote or a control character is
// dropped (logged) rather than let it add keys or arguments.
std::wstring arguments(Rule rule, const GameApkInfo& game);

// A value fit to stand inside the argument text.
bool isPlainValue(const std::wstring& value);

}  // namespace handover
