/*
 * Parses a TAB-separated UTF-8 table into rows of cells and picks one language column from the
 * first header row. It stores each row's text under the id in its second cell, in a map that Get,
 * GetString and TranslateText read. The first two rows must carry language_code and language_name
 * in their second cell. Loading adds or overwrites entries and never clears older ones.
 */
#include "ui/StringTable.h"

#include <iterator>
#include <string>
#include <vector>

#include "platform/TextCodec.h"

namespace ui {

namespace {

bool isIdCharacter(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') || ch == L'_';
}

// Ids are ASCII letters, digits and underscores only; an empty id is refused.
bool isValidId(const CWideString& id) {
    if (id.IsEmpty()) return false;
    for (const wchar_t* p = id.GetData(); *p != L'\0'; ++p) {
        if (!isIdCharacter(*p)) return false;
    }
    return true;
}

CWideString decodeCell(const char* bytes, size_t size) {
    const std::wstring text = codec::fromUtf8(bytes, size);
    // A cell that decodes to nothing, or to more than kMaxCellUnits units, becomes the empty
    // string; a 600-unit cell reads as empty.
    if (text.empty() || text.size() > static_cast<size_t>(StringTable::kMaxCellUnits)) return CWideString();
    return CWideString(text.c_str(), static_cast<int>(text.size()));
}

using Row = std::vector<CWideString>;

std::vector<Row> splitRows(const char* bytes, size_t size) {
    std::vector<Row> rows;
    size_t pos = 0;
    while (pos < size) {
        while (pos < size && (bytes[pos] == '\t' || bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;
        if (pos >= size) break;
        size_t end = pos;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        Row row;
        size_t cell = pos;
        // i runs up to end inclusive, so the last cell is closed at the line's end as well as at
        // each TAB.
        for (size_t i = pos; i <= end; ++i) {
            if (i == end || bytes[i] == '\t') {
                // "a<TAB>b<TAB>" gives the cells a and b, not a third empty cell.
                if (i == end && cell == end && i > pos) break;  // a trailing TAB adds no cell
                row.push_back(decodeCell(bytes + cell, i - cell));
                cell = i + 1;
            }
        }
        rows.push_back(std::move(row));
        // pos stops on the CR or LF, which the next pass skips.
        pos = end;
    }
    return rows;
}

}  // namespace

StringTable& StringTable::Instance() {
    static StringTable* table = new StringTable();  // lives until exit
    return *table;
}

bool StringTable::LoadFromMemory(const char* bytes, size_t size, const wchar_t* languageCode) {
    if (bytes == nullptr || size == 0) return false;
    const std::vector<Row> rows = splitRows(bytes, size);
    if (rows.size() < 2) return false;
    if (rows[0].size() < 2 || rows[0][1] != L"language_code") return false;
    if (rows[1].size() < 2 || rows[1][1] != L"language_name") return false;

    // Column 2 is the first language column, used when the code matches no header cell.
    size_t column = 2;
    const wchar_t* code = languageCode != nullptr ? languageCode : L"";
    for (size_t i = 0; i < rows[0].size(); ++i) {
        // Every header cell is compared, so a code of "language_code" would select column 1.
        if (rows[0][i] == code) {
            column = i;
            break;
        }
    }
    for (size_t r = 2; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // A row too short for the chosen column is skipped, so any older entry for its id stays.
        if (row.size() <= column || row.size() < 2) continue;
        if (!isValidId(row[1])) continue;
        // A later row with the same id overwrites the earlier one.
        Set(row[1], row[column]);
    }
    return true;
}

const wchar_t* StringTable::Get(const wchar_t* id) const {
    if (id == nullptr) return nullptr;
    auto it = entries_.find(id);
    // The pointer refers into the map's stored string, so it stays valid until that entry is set
    // again or the table is cleared.
    return it == entries_.end() ? nullptr : it->second.GetData();
}

void StringTable::Set(const wchar_t* id, const wchar_t* text) {
    if (id == nullptr) return;
    // Null text is stored as an empty string, so Get then returns an empty text rather than null.
    entries_[id] = text != nullptr ? text : L"";
}

const wchar_t* GetString(const wchar_t* id) { return StringTable::Instance().Get(id); }

void SetString(const wchar_t* id, const wchar_t* text) { StringTable::Instance().Set(id, text); }

void TranslateText(CWideString& text) {
    // Only "@" followed by at least one character is looked up; an unknown id leaves the text as
    // written.
    if (text.GetLength() < 2 || text[0] != L'@') return;
    const wchar_t* found = GetString(text.GetData() + 1);
    if (found != nullptr) text = CWideString(found);
}

}  // namespace ui
