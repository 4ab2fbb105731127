// How a folder the user typed or picked becomes the install folder: the game's own
// sub-folder is added where only a drive or a general folder was given, and a valid
// folder is tidied. Pure text work apart from the drive questions of the validity test.
#pragma once

#include <string>

namespace helper {
namespace disk {
class DriveProbe;
}
}  // namespace helper

namespace installfolder {

// "/" becomes "\", doubled backslashes are halved (scanning on past each replaced
// pair, so a run of three or more keeps one extra), blanks around the folder go
// unless it is blanks only, and a non-empty folder ends in "\".
void tidyInstallPath(std::wstring& folder);

// The folder completed as it will be stored: ends in "\"; a drive root gets
// "velmarok\game", a folder named like the brand gets "game", a folder without the
// product's words gets "Game"; tidied when it is valid, as it stands otherwise.
std::wstring completeInstallPath(const std::wstring& folder, helper::disk::DriveProbe& probe);

// The drive part of a folder as the advice names it: its first two characters, the
// letter in upper case ("d:\x" gives "D:").
std::wstring driveOf(const std::wstring& folder);

}  // namespace installfolder
