// One game package to fetch and install through the emulator's console program.
#pragma once

#include <string>

struct GameApkInfo {
    std::wstring downloadUrl;
    std::wstring package;     // Android package name
    std::wstring name;        // display or file name
    std::wstring pictureUrl;
    std::wstring resolution;
    std::wstring extra;       // empty when the record is created
    std::wstring gameId;
    bool fromAppStore = false;
    bool xapk = false;        // an XAPK bundle rather than a single APK
};
