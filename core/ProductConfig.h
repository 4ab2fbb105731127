// Region, emulator variant and the URLs and file names that follow from them.
#pragma once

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
    const std::wstring& cachedInstallerPath() const { return cachedInstallerPath_; }
    void setCachedInstallerPath(const std::wstring& path) { cachedInstallerPath_ = path; }

    std::wstring defaultInstallerUrl() const;
    static std::wstring homepageUrl(const std::wstring& region);
    static std::wstring languageFile(const std::wstring& region);
    static std::wstring configUrl(const std::wstring& region, const std::wstring& openid,
                                  const std::wstring& package);
    std::wstring installerPath(const std::wstring& folder, const std::wstring& version) const;

private:
    ProductConfig() = default;
    std::wstring region_ = L"cn";
    std::wstring cachedInstallerPath_;
    int variant_ = 3;
};
