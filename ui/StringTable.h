// The skin's multi-language string table: texts written as "@" + id in the markup
// are looked up here when they are drawn or shown.
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>

#include "ui/UIString.h"

namespace ui {

class StringTable {
public:
    static constexpr size_t kMaxFileBytes = 0x400000;  // a table next to the executable above this is ignored
    static constexpr size_t kMinSkinFileBytes = 11;    // a table from the skin must be longer than 10 bytes
    static constexpr int kMaxCellUnits = 512;          // longer cells read as empty

    // The process-wide table.
    static StringTable& Instance();

    // Reads "multi_language.tsv" bytes (UTF-8, TAB-separated, CR LF rows) and stores
    // the column of languageCode (the first language column when the code is not in
    // the header). False, and the table unchanged, when the header rows are invalid.
    bool LoadFromMemory(const char* bytes, size_t size, const wchar_t* languageCode);

    // Null when the id is unknown; the text stays valid until the entry is set again.
    const wchar_t* Get(const wchar_t* id) const;
    void Set(const wchar_t* id, const wchar_t* text);
    size_t GetSize() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    std::map<std::wstring, CWideString> entries_;
};

// Loads the table file with the current language (CWindowManagerUI::GetLanguage):
// the file next to the executable when it can be opened, else the skin's copy.
bool LoadStringTable(const wchar_t* fileName);
// Same, with the folder that stands for the executable's (ends in "\").
bool LoadStringTableFrom(const wchar_t* folder, const wchar_t* fileName);

const wchar_t* GetString(const wchar_t* id);
void SetString(const wchar_t* id, const wchar_t* text);
// "@id" (two or more characters) becomes the table's text for id when there is one.
void TranslateText(CWideString& text);

}  // namespace ui
