// The questions behind the install-folder choice: which fixed drives exist, how
// much room they have, whether one is a solid-state disk, whether a typed path is
// acceptable; and the game's desktop shortcut. Stateless, any thread, no throws.
#pragma once

#include <string>
#include <vector>

namespace helper {
namespace disk {

// What the drive questions ask of Windows. The system probe asks the real
// drives; tests hand in recorded answers.
class DriveProbe {
public:
    virtual ~DriveProbe() = default;
    // Roots ("C:\") of the fixed drives, in the system's order.
    virtual std::vector<std::wstring> fixedDrives() = 0;
    // Bytes free for the caller on the volume of root (three characters); false when unknown.
    virtual bool freeBytes(const std::wstring& root, unsigned long long& bytes) = 0;
    // File-system name of the volume; false when it cannot be read.
    virtual bool fileSystem(const std::wstring& root, std::wstring& name) = 0;
    // TRIM support of the volume named by two characters ("C:").
    virtual bool isSSD(const std::wstring& drive) = 0;
    // The same question without its log line, and whether the volume could be opened
    // at all; a cache that asks ahead tells the answer when it is first read.
    enum class Trim { kNoDevice, kSupported, kNotSupported };
    virtual Trim trim(const std::wstring& drive) { return isSSD(drive) ? Trim::kSupported : Trim::kNotSupported; }
};

// The system's answers, kept a while (CachedDriveProbe): the folder advice asks on the UI thread.
DriveProbe& systemProbe();

// A solid-state drive with more free MiB than this outranks every hard disk.
constexpr long long kSsdPreferredMB = 17408;
constexpr double kSsdFactor = 1000.0;

[[nodiscard]] bool getFixedDrives(std::vector<std::wstring>& roots);
bool isSSD(const std::wstring& drive);
// isSSD in two halves: the device's answer, then its log line (none without a device).
DriveProbe::Trim queryTrim(const std::wstring& drive);
bool tellTrim(DriveProbe::Trim answer);
// Asks the system's drives what the install folder's choice asks (getBestDrive), so that
// the answers are kept by the time the UI thread asks; TRIM answers are logged when read.
// Slow (it opens volumes): meant for a thread of its own at start.
void prefetchSystemDrives();
// Free MiB of the drive of path (its first three characters); 0 when unknown.
double getFreeSpaceMB(const std::wstring& path, DriveProbe& probe = systemProbe());
double getUsableFreeSpaceMB(const std::wstring& root, DriveProbe& probe = systemProbe());
// 0 for a drive without free-space figures or with a file system other than
// FAT32/NTFS (ssd is then left as it was); free MiB otherwise, times 1000 for a
// solid-state drive with more than 17408 MiB free.
double getDriveScore(const std::wstring& root, bool& ssd, DriveProbe& probe = systemProbe());
// The fixed drive with the highest score (the earlier one on a tie), or empty.
std::wstring getBestDrive(bool& ssd, DriveProbe& probe = systemProbe());

// Lower case, "\" separators without doubles, no leading or trailing "\".
std::wstring normalizePath(const std::wstring& path);
bool hasInvalidChars(const std::wstring& text);
// An install path the user may choose: on a drive with free space, at least one
// level below its root, no forbidden characters, no blank folder names.
bool isValidPath(const std::wstring& path, DriveProbe& probe = systemProbe());

// Writes name + ".lnk" on the user's desktop (replacing one of that name). COM must
// be initialised on the calling thread. True once the link is saved; failures are logged.
[[nodiscard]] bool createShortcut(const std::wstring& name, const std::wstring& iconFile,
                                  const std::wstring& workingDir, const std::wstring& target,
                                  const std::wstring& arguments);

}  // namespace disk
}  // namespace helper
