// Region, emulator variant and the URLs and file names that follow from them.
#pragma once

#include <mutex>
#include <string>

class ProductConfig {
public:
    static ProductConfig& instance();  // created on first use, never destroyed

    static constexpr const wchar_t* kGameFolderWord = L"game";
    static constexpr const wchar_t* kDefaultInstallSubFolder = L"velmarok\\game";
    static constexpr const wchar_t* kProductName = L"ZKPlayer";
    static constexpr const wchar_t* kRegistryKey = L"Software\\velmarok\\game";  // under HKCU
    static constexpr const wchar_t* kVariantPropertiesPath = L"/zk/fenrovaex";
    static constexpr const wchar_t* kLocalPropertiesFile = L"C:\\fenrovaex";

    const std::wstring& region() const { return region_; }
    int variant() const { return variant_; }
    void setVariant(int variant) { variant_ = variant; }
    // The download worker sets it while the window's thread may read it.
    std::wstring cachedInstallerPath() const;
    void setCachedInstallerPath(const std::wstring& path);

    std::wstring defaultInstallerUrl() const;
    static std::wstring homepageUrl(const std::wstring& region);
    static std::wstring languageFile(const std::wstring& region);
    static std::wstring configUrl(const std::wstring& region, const std::wstring& openid,
                                  const std::wstring& package);
    std::wstring installerPath(const std::wstring& folder, const std::wstring& version) const;

private:
    ProductConfig() = default;
    std::wstring region_ = L"cn";
    mutable std::mutex cachedLock_;
    std::wstring cachedInstallerPath_;
    int variant_ = 3;
};
