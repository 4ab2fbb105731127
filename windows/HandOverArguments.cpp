/*
 * Builds the argument text that hands a game to the emulator. Each value from the entry passes
 * through plain, which logs an unfit value and replaces it with an empty string. For example,
 * Rule::Package with an empty extra and package "com.a.b" gives
 * "apk=|show=true|package=com.a.b|downloadpackage=com.a.b".
 */
#include "windows/HandOverArguments.h"

#include "platform/Log.h"

namespace handover {

namespace {

std::wstring plain(const wchar_t* what, const std::wstring& value) {
    if (isPlainValue(value)) return value;
    common::writeLog("handover::arguments", __LINE__, L"%s refused in the hand-over: %s", what, value.c_str());
    return std::wstring();
}

}  // namespace

bool isPlainValue(const std::wstring& value) {
    for (const wchar_t c : value) {
        // Characters below 0x20, DEL and the three separator or quote characters fail the value;
        // an empty value passes.
        if (c < 0x20 || c == 0x7F || c == L'|' || c == L';' || c == L'"') return false;
    }
    return true;
}

std::wstring arguments(Rule rule, const GameApkInfo& game) {
    // Filtered once and reused, so the package's refusal is logged once even where it appears
    // twice.
    const std::wstring package = plain(L"package", game.package);
    std::wstring text = L"apk=" + plain(L"extra", game.extra) + L"|show=true" + L"|package=" + package;
    switch (rule) {
    case Rule::AppStore:
        text += L"|downloadapkurl=" + plain(L"url", game.downloadUrl) + L";S.package=" + package +
                L";S.appname=" + plain(L"name", game.name) + L";S.appicon=" + plain(L"icon", game.pictureUrl) +
                L";S.appsize=96";
        break;
    case Rule::GameId:
        text += L"|downloadgameid=" + plain(L"game id", game.gameId);
        break;
    case Rule::Package:
        text += L"|downloadpackage=" + package;
        break;
    }
    return text;
}

}  // namespace handover
