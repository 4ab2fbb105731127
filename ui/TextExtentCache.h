// The sizes that measured texts came out at, per (font, style, room, text), for one
// window. A layout measures the same labels again and again (every page switch lays the
// page out anew, a multi-line label is asked at more than one width, a button gets its
// text set again); measuring a text means shaping it, which costs far more than a look-up.
// The entries go as a whole when any font of the process changes (a deleted font's handle
// may come back for another font), when the window's scale changes, and when the table
// is full. UI thread only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace ui {

class TextExtentCache {
public:
    struct Key {
        HFONT font = nullptr;
        UINT style = 0;
        bool tagged = false;  // text with style tags (DrawHtmlText)
        LONG width = 0;       // the room the text was measured in
        LONG height = 0;
        std::wstring text;  // as drawn, after its translation
        bool operator==(const Key& other) const {
            return font == other.font && style == other.style && tagged == other.tagged && width == other.width &&
                   height == other.height && text == other.text;
        }
    };

    static constexpr size_t kMaxEntries = 512;

    // The calculated rectangle, relative to the top-left corner of the room it was
    // measured in.
    [[nodiscard]] bool Find(const Key& key, RECT& measured);
    void Store(Key key, const RECT& measured);
    void Clear() { entries_.clear(); }
    size_t Size() const { return entries_.size(); }

    // Called wherever a font is made, replaced or deleted, in any window.
    static void FontsChanged();

private:
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    void DropIfFontsChanged();

    std::unordered_map<Key, RECT, KeyHash> entries_;
    unsigned fontGeneration_ = 0;
};

}  // namespace ui
