// The multi-language table "multi_language.tsv" (beside the executable, where a user can
// replace it, or in the skin). Input: one byte choosing the language asked for, then the
// file's bytes.
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "FuzzSupport.h"
#include "ui/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const wchar_t* const kLanguages[] = {L"zh_CN", L"en", L"de", L"", nullptr, L"language_code"};
    const wchar_t* language = kLanguages[data[0] % (sizeof(kLanguages) / sizeof(kLanguages[0]))];
    ui::StringTable& table = ui::StringTable::Instance();
    table.Clear();
    const bool loaded = table.LoadFromMemory(reinterpret_cast<const char*>(data + 1), size - 1, language);
    if (!loaded) FUZZ_CHECK(table.GetSize() == 0);
    for (const wchar_t* id : {L"language_code", L"language_name", L"ok", L"a", L"title"}) {
        const wchar_t* text = table.Get(id);
        if (text != nullptr) FUZZ_CHECK(std::wcslen(text) < static_cast<std::size_t>(ui::StringTable::kMaxCellUnits));
        ui::CWideString drawn(std::wstring(L"@") + id);
        ui::TranslateText(drawn);
    }
    return 0;
}
