// The shipped skin as the installer sees it: the packed archive is linked into each
// test program as resource ZIPRES 129 and unpacked once, with the string table, the
// way start-up does it.
#pragma once

#include <string>
#include <vector>

namespace skin_test {

// Unpacks the archive on first use (language "zh_CN", no skin folder on disk).
void loadShippedSkin();

// A skin file's bytes ("\" or "/" separators); empty when the archive lacks it.
std::string skinFile(const std::wstring& name);

// The markup files the windows load.
const std::vector<std::wstring>& markupFiles();

// One image attribute string taken apart the way the renderer reads it.
struct ImageRef {
    std::wstring file;  // the file named, as written
    int source[4] = {0, 0, 0, 0};
    int corner[4] = {0, 0, 0, 0};
    bool hasSource = false;
};
ImageRef parseImageString(const std::wstring& text);

}  // namespace skin_test
