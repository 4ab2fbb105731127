/*
 * Answers the install-drive questions through the DriveProbe interface. SystemProbe asks Windows,
 * and systemProbe returns one process-wide CachedDriveProbe in front of it, so every caller shares
 * its answers. getBestDrive scores each fixed drive with getDriveScore, using free space, file
 * system and TRIM, and keeps the highest. prefetchSystemDrives runs that same walk early, so later
 * UI-thread calls find the answers cached. The path helpers normalise and check typed install
 * paths, and createShortcut writes a desktop .lnk through the shell's COM objects.
 */
#include "platform/Disk.h"

#include <windows.h>
#include <winioctl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>
#include <iterator>
#include <memory>
#include <string>

#include "platform/ByteUnits.h"
#include "platform/CachedDriveProbe.h"
#include "platform/Log.h"
#include "platform/OwnedHandle.h"

namespace helper {
namespace disk {
namespace {

// Removable media or a hot-plug device that calls itself fixed (an external USB
// disk): not proposed as the install drive, since it may be gone next time. A
// drive that does not answer the question is kept.
bool isHotPluggable(const std::wstring& root) {
    // "D:\" becomes "\\.\D:". No data access is requested, because only a device query follows.
    const std::wstring device = L"\\\\.\\" + root.substr(0, 2);
    utility::OwnedHandle volume(CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    // A volume that cannot be opened, or that does not answer the query, counts as not
    // hot-pluggable and stays in the list.
    if (!volume) return false;
    STORAGE_HOTPLUG_INFO info = {};
    DWORD returned = 0;
    if (!DeviceIoControl(volume.get(), IOCTL_STORAGE_GET_HOTPLUG_INFO, nullptr, 0, &info,
                         sizeof(info), &returned, nullptr))
        return false;
    return info.MediaRemovable != FALSE || info.DeviceHotplug != FALSE;
}

class SystemProbe : public DriveProbe {
public:
    std::vector<std::wstring> fixedDrives() override {
        std::vector<std::wstring> roots;
        wchar_t buffer[512] = {};
        // One character is left spare. The result is 0 on failure, or the needed size when the
        // buffer is too small; both are refused.
        const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer)) - 1, buffer);
        if (length == 0 || length >= std::size(buffer)) {
            common::writeLog("SystemProbe::fixedDrives", __LINE__, L"drive list unreadable, err=%u", GetLastError());
            return roots;
        }
        std::wstring seen;  // for the log when nothing qualifies: each root and its type
        // The buffer holds null-terminated roots one after another, ended by an empty one: "C:\",
        // "D:\", "".
        for (const wchar_t* root = buffer; *root != L'\0'; root += std::wcslen(root) + 1) {
            const UINT type = GetDriveTypeW(root);
            // The log then reads e.g. "C:\=3 D:\=5 ", with each root followed by its numeric drive
            // type.
            seen += std::wstring(root) + L"=" + std::to_wstring(type) + L" ";
            if (type != DRIVE_FIXED) continue;
            if (isHotPluggable(root)) continue;
            roots.emplace_back(root);
        }
        if (roots.empty())
            common::writeLog("SystemProbe::fixedDrives", __LINE__, L"no fixed drive among %s", seen.c_str());
        return roots;
    }
    bool freeBytes(const std::wstring& root, unsigned long long& bytes) override {
        ULARGE_INTEGER available = {};
        // available counts the bytes this caller may use, which is quota-limited, not the volume's
        // total free space.
        if (GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr) != 1) return false;
        bytes = available.QuadPart;
        return true;
    }
    bool fileSystem(const std::wstring& root, std::wstring& name) override {
        wchar_t buffer[1024] = {};
        if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, buffer,
                                   static_cast<DWORD>(std::size(buffer))))
            return false;
        name = buffer;
        return true;
    }
    bool isSSD(const std::wstring& drive) override { return disk::isSSD(drive); }
    Trim trim(const std::wstring& drive) override { return queryTrim(drive); }
};

// Only spaces are trimmed, not tabs; "   " gives empty.
std::wstring trimBlanks(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// Deleters for unique_ptr, so every early return in createShortcut releases the COM object or
// frees the ID list.
struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
struct PidlFree {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// Both statics are built on the first call. The cache refers to system, which is constructed first
// and therefore destroyed after it.
CachedDriveProbe& systemCache() {
    static SystemProbe system;
    static CachedDriveProbe probe(system);
    return probe;
}

}  // namespace

DriveProbe& systemProbe() { return systemCache(); }

void prefetchSystemDrives() {
    // The chosen drive is thrown away; only the answers the cache keeps matter.
    systemCache().prefetch([](DriveProbe& probe) {
        bool ssd = false;
        (void)getBestDrive(ssd, probe);
    });
}

bool getFixedDrives(std::vector<std::wstring>& roots) {
    roots = systemProbe().fixedDrives();
    // Always true: an empty list still counts as success.
    return true;
}

bool isSSD(const std::wstring& drive) { return tellTrim(queryTrim(drive)); }

// "C:" becomes "\\.\C:". A volume that cannot be opened gives kNoDevice, while a query that fails
// gives kNotSupported.
DriveProbe::Trim queryTrim(const std::wstring& drive) {
    const std::wstring device = L"\\\\.\\" + drive;
    utility::OwnedHandle volume(CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    if (!volume) return DriveProbe::Trim::kNoDevice;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceTrimProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_TRIM_DESCRIPTOR trim = {};
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(volume.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query),
                                    &trim, sizeof(trim), &returned, nullptr);
    return ok && trim.TrimEnabled == 1 ? DriveProbe::Trim::kSupported : DriveProbe::Trim::kNotSupported;
}

// Only a yes or no answer is logged; kNoDevice writes nothing and reads as false.
bool tellTrim(DriveProbe::Trim answer) {
    switch (answer) {
    case DriveProbe::Trim::kSupported:
        common::writeLog("helper::disk::isSSD", __LINE__, L"It is suport trim");
        return true;
    case DriveProbe::Trim::kNotSupported:
        common::writeLog("helper::disk::isSSD", __LINE__, L"It is not suport trim");
        return false;
    case DriveProbe::Trim::kNoDevice:
        break;
    }
    return false;
}

double getFreeSpaceMB(const std::wstring& path, DriveProbe& probe) {
    unsigned long long bytes = 0;
    // "D:\Games\x" is asked as "D:\".
    if (!probe.freeBytes(path.substr(0, 3), bytes)) return 0;
    // 1073741824 bytes gives 1024.0 MiB.
    return static_cast<double>(bytes) / utility::kMiB;
}

double getUsableFreeSpaceMB(const std::wstring& root, DriveProbe& probe) {
    unsigned long long bytes = 0;
    if (!probe.freeBytes(root.substr(0, 3), bytes)) return 0;
    std::wstring name;
    // A file system that cannot be read still counts; only a known name other than FAT32 or NTFS
    // gives 0.
    if (probe.fileSystem(root, name) && name != L"FAT32" && name != L"NTFS") return 0;
    return static_cast<double>(bytes) / utility::kMiB;
}

double getDriveScore(const std::wstring& root, bool& ssd, DriveProbe& probe) {
    unsigned long long bytes = 0;
    if (!probe.freeBytes(root.substr(0, 3), bytes)) return 0;
    std::wstring name;
    if (probe.fileSystem(root, name) && name != L"FAT32" && name != L"NTFS") return 0;
    const double mb = static_cast<double>(bytes) / utility::kMiB;
    ssd = probe.isSSD(root.substr(0, 2));
    // An SSD with 20000 MiB free scores 20000000 and outranks a hard disk with 900000 MiB. An SSD
    // with 10000 MiB scores just 10000. The cast truncates, so 17408.9 MiB is not above the limit.
    if (ssd && static_cast<long long>(mb) > kSsdPreferredMB) return mb * kSsdFactor;
    return mb;
}

std::wstring getBestDrive(bool& ssd, DriveProbe& probe) {
    // Starting below 0 lets a drive scoring 0 still be chosen. The strict ">" keeps the earlier
    // drive on a tie, and ssd is left untouched when the list is empty.
    double best = -1.0;
    std::wstring result;
    for (const std::wstring& root : probe.fixedDrives()) {
        bool driveSsd = false;
        const double score = getDriveScore(root, driveSsd, probe);
        if (score > best) {
            best = score;
            result = root;
            ssd = driveSsd;
        }
    }
    return result;
}

std::wstring normalizePath(const std::wstring& path) {
    // "C:/Games//Foo\" gives "c:\games\foo".
    std::wstring p = path;
    if (!p.empty()) _wcslwr(p.data());
    for (wchar_t& c : p)
        if (c == L'/') c = L'\\';
    // The search resumes at the same position, so a run collapses fully: "a\\\b" becomes "a\b".
    for (std::size_t at = p.find(L"\\\\"); at != std::wstring::npos; at = p.find(L"\\\\", at))
        p.erase(at, 1);
    const std::size_t first = p.find_first_not_of(L'\\');
    if (first == std::wstring::npos) return std::wstring();
    return p.substr(first, p.find_last_not_of(L'\\') - first + 1);
}

bool hasInvalidChars(const std::wstring& text) {
    // "\" is missing from the set because it is the separator. The colon is in it, so callers test
    // only the text after the drive.
    return text.find_first_of(L"/:*?\"<>|") != std::wstring::npos;
}

bool isValidPath(const std::wstring& path, DriveProbe& probe) {
    // "D:\Games\" is normalised to "d:\games", which leaves rest as "games".
    const std::wstring p = trimBlanks(normalizePath(path));
    // A bare root normalises to two characters ("c:\" becomes "c:"), so it is refused here.
    if (p.size() < 3) return false;
    unsigned long long bytes = 0;
    // An unknown drive or one with 0 bytes free is refused.
    if (!probe.freeBytes(p.substr(0, 3), bytes) || bytes == 0) return false;
    const std::wstring rest = trimBlanks(p.substr(3));
    if (hasInvalidChars(rest)) return false;
    // Only parts that end in "\" are folder names here; the last part is not tested.
    std::size_t start = 0;
    for (std::size_t end = rest.find(L'\\'); end != std::wstring::npos;
         start = end + 1, end = rest.find(L'\\', start)) {
        if (trimBlanks(rest.substr(start, end - start)).empty()) return false;
    }
    return true;
}

bool createShortcut(const std::wstring& name, const std::wstring& iconFile,
                    const std::wstring& workingDir, const std::wstring& target,
                    const std::wstring& arguments) {
    ITEMIDLIST* rawList = nullptr;
    // Each failing step logs its own numbered message.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &rawList))) {
        common::writeLog("helper::disk::createShortcut", __LINE__, L"install 1 of create shortcut failed!");
        return false;
    }
    // From here the ID list is freed with CoTaskMemFree on every return.
    std::unique_ptr<ITEMIDLIST, PidlFree> list(rawList);
    wchar_t desktop[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(list.get(), desktop)) {
        common::writeLog("helper::disk::createShortcut", __LINE__, L"install 2 of create shortcut failed!");
        return false;
    }
    IShellLinkW* rawLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&rawLink)))) {
        common::writeLog("helper::disk::createShortcut", __LINE__, L"install 3 of create shortcut failed!");
        return false;
    }
    std::unique_ptr<IShellLinkW, ComRelease> link(rawLink);
    IPersistFile* rawFile = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) {
        common::writeLog("helper::disk::createShortcut", __LINE__, L"install 4 of create shortcut failed!");
        return false;
    }
    std::unique_ptr<IPersistFile, ComRelease> file(rawFile);
    // These setters' results are not checked; only Save decides the result.
    link->SetWorkingDirectory(workingDir.c_str());
    link->SetPath(target.c_str());
    if (!arguments.empty()) link->SetArguments(arguments.c_str());
    link->SetIconLocation(iconFile.c_str(), 0);
    const std::wstring path = std::wstring(desktop) + L"\\" + name + L".lnk";
    const HRESULT saved = file->Save(path.c_str(), TRUE);
    if (FAILED(saved)) {
        common::writeLog("helper::disk::createShortcut", __LINE__, L"save of create shortcut failed! 0x%x",
                         static_cast<unsigned>(saved));
        return false;
    }
    return true;
}

}  // namespace disk
}  // namespace helper
