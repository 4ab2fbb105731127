// Plain and tagged text drawing. Tagged text is laid out first (runs placed on
// lines with their fonts and colours) and drawn second, so that alignment, the
// vertical placement of the block and link hovering are known before anything is
// drawn.
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "ui/FrameSteps.h"
#include "ui/Gdi.h"
#include "ui/RenderHelper.h"
#include "ui/StringTable.h"
#include "ui/TextExtentCache.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {


// Falls back to the stock GUI font when there is no manager or the manager gives no font for the
// id, so callers always get a handle they can select.
HFONT FontOf(CWindowManagerUI* manager, int id) {
    if (manager != nullptr) {
        if (HFONT font = manager->GetFont(id)) return font;
    }
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// Fonts derived while drawing one text (bold, italic, underlined, or named by face);
// the manager's own fonts are used as they are and never deleted here.
class FontCache {
public:
    // Looks in the adopted fonts first, then in the fonts this cache created. Only a miss in both
    // creates a font. A failed creation returns null and remembers nothing, so the next call with
    // the same description tries again.
    HFONT Get(const LOGFONTW& lf) {
        const std::wstring key = Key(lf);
        auto known = known_.find(key);
        if (known != known_.end()) return known->second;
        auto found = created_.find(key);
        if (found != created_.end()) return found->second.get();
        HFONT font = ::CreateFontIndirectW(&lf);
        if (font == nullptr) return nullptr;
        created_[key] = OwnedFont(font);
        return font;
    }
    // A font that already exists answers for its own description.
    LOGFONTW Adopt(HFONT font) {
        LOGFONTW lf{};
        ::GetObjectW(font, sizeof(lf), &lf);
        // emplace keeps the first handle adopted for a description; a later font whose key is the
        // same does not replace it.
        known_.emplace(Key(lf), font);
        return lf;
    }

private:
    // Only height, weight, italic, underline and face go into the key, so descriptions that differ
    // only in other fields share one font. For example, height -12, weight 700, not italic, not
    // underlined, face Arial gives "-12|700|0|0|Arial".
    static std::wstring Key(const LOGFONTW& lf) {
        wchar_t head[64];
        swprintf(head, 64, L"%ld|%ld|%d|%d|", static_cast<long>(lf.lfHeight), static_cast<long>(lf.lfWeight),
                 lf.lfItalic, lf.lfUnderline);
        return std::wstring(head) + lf.lfFaceName;
    }
    std::map<std::wstring, HFONT> known_;
    std::map<std::wstring, OwnedFont> created_;
};

// Where a piece sits within its line's height; kBottom is the default, which lines up the bottom
// edges of pieces of different sizes.
enum VAlign { kBottom, kCenter, kTop };

// The formatting in force at a point in the text. Style tags push a copy onto saved_ before
// changing it, and closing tags take fields back from that copy.
struct Style {
    LOGFONTW font{};
    COLORREF color = 0;
    int link = -1;
    bool selected = false;
    VAlign valign = kBottom;
};

// One placed run of text or one image, holding all that Draw needs. x is fixed when the piece is
// placed, but its vertical position is known only after Finish has sized its line.
struct Piece {
    std::wstring text;
    HFONT font = nullptr;
    COLORREF color = 0;
    int link = -1;
    bool selected = false;
    VAlign valign = kBottom;
    const TImageInfo* image = nullptr;
    RECT source{};
    int x = 0;  // relative to the rectangle's left
    int width = 0;
    int height = 0;
    int line = 0;
};

struct Line {
    int height = 0;          // tallest piece, or the "y" height
    bool fixedHeight = false;
    int spacing = 0;         // extra space above ("p")
    int width = 0;
    int top = 0;             // relative to the block's top
};

class HtmlLayout {
public:
    // The base font is adopted so that descriptions derived from it find the manager's handle
    // again when unchanged. The first empty line exists from the start, so lines_.back() is always
    // valid.
    HtmlLayout(HDC dc, CWindowManagerUI* manager, const RECT& rc, DWORD color, int fontId, UINT style)
        : dc_(dc), manager_(manager), rc_(rc), defaultColor_(color), style_(style) {
        base_.font = fonts_.Adopt(FontOf(manager, fontId));
        base_.color = ToColorRef(color);
        state_ = base_;
        lines_.push_back(Line{});
    }

    void Run(const wchar_t* text);
    void Finish();
    void Draw(RECT* links, CWideString* linkTexts, int& linkCount);
    SIZE Extent() const { return SIZE{maxWidth_, totalHeight_}; }

private:
    HFONT CurrentFont() {
        HFONT font = fonts_.Get(state_.font);
        return font != nullptr ? font : FontOf(manager_, -1);
    }
    int AvailableWidth() const { return rc_.right - rc_.left; }
    int Px(int value) const;
    // An empty text measures zero high, so its height comes from the font's text metrics instead.
    // NewLine and Finish rely on this to give empty lines the current font's height.
    SIZE Measure(HFONT font, const wchar_t* text, int length) {
        SIZE size{};
        HGDIOBJ old = ::SelectObject(dc_, font);
        ::GetTextExtentPoint32W(dc_, text, length, &size);
        if (length == 0) {
            TEXTMETRICW tm{};
            ::GetTextMetricsW(dc_, &tm);
            size.cy = tm.tmHeight;
        }
        ::SelectObject(dc_, old);
        return size;
    }
    // The count of leading characters that fit in width pixels, taken from the fit output of
    // GetTextExtentExPointW; 0 when not even the first character fits.
    int FitCount(HFONT font, const std::wstring& text, int width) {
        int fit = 0;
        SIZE size{};
        HGDIOBJ old = ::SelectObject(dc_, font);
        ::GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, &size);
        ::SelectObject(dc_, old);
        return fit;
    }
    // A line that ends empty gets the current font's height so a blank line still takes space; a
    // height set by "y" is nonzero and is kept.
    void NewLine() {
        if (lines_.back().height == 0) lines_.back().height = Measure(CurrentFont(), L"", 0).cy;
        lines_.push_back(Line{});
        x_ = 0;
    }
    // Appends a piece with the current style at x_ on the last line and advances x_ by its width;
    // callers decide whether it fits or must wrap.
    void Place(const std::wstring& text, int width, int height) {
        Piece piece;
        piece.text = text;
        piece.font = CurrentFont();
        piece.color = state_.color;
        piece.link = state_.link;
        piece.selected = state_.selected;
        piece.valign = state_.valign;
        piece.x = x_;
        piece.width = width;
        piece.height = height;
        // A piece is always placed on the line being built, which is the last one.
        piece.line = static_cast<int>(lines_.size()) - 1;
        pieces_.push_back(piece);
        x_ += width;
    }
    void PlaceWord(std::wstring word, bool isSpace);
    // Called before every tag and separator so that a word is measured in the style it was written
    // in.
    void Flush() {
        if (!word_.empty()) PlaceWord(word_, false);
        word_.clear();
    }
    void OpenTag(wchar_t letter, const std::wstring& params);
    void CloseTag(wchar_t letter);
    void PlaceImage(const std::wstring& params);

    HDC dc_;
    CWindowManagerUI* manager_;
    RECT rc_;
    DWORD defaultColor_;
    UINT style_;
    FontCache fonts_;
    Style base_;
    Style state_;
    std::map<wchar_t, std::vector<Style>> saved_;
    std::vector<Piece> pieces_;
    std::vector<Line> lines_;
    std::vector<std::wstring> linkTargets_;
    std::wstring word_;
    int x_ = 0;
    bool stopped_ = false;  // an ellipsis ended the text
    int maxWidth_ = 0;
    int totalHeight_ = 0;
};

// Tries these in order: place the word on the current line; in single-line ellipsis mode, cut the
// word to leave room for "..." and stop all further text; start a new line for a space that does
// not fit; with DT_WORDBREAK, move the whole word to a fresh line; otherwise break it after the
// last character that fits. For example, a 10-character word with room for 4 on an empty line
// places 4, and the other 6 go on the next line.
void HtmlLayout::PlaceWord(std::wstring word, bool isSpace) {
    if (stopped_ || word.empty()) return;
    HFONT font = CurrentFont();
    const SIZE size = Measure(font, word.c_str(), static_cast<int>(word.size()));
    const int room = AvailableWidth() - x_;
    if (size.cx <= room) {
        Place(word, size.cx, size.cy);
        return;
    }
    const bool singleLine = (style_ & DT_SINGLELINE) != 0;
    if (singleLine && (style_ & DT_END_ELLIPSIS) != 0) {
        const SIZE dots = Measure(font, L"...", 3);
        // When no room is left beyond the dots, only "..." is placed.
        int fit = room > dots.cx ? FitCount(font, word, room - dots.cx) : 0;
        Place(word.substr(0, static_cast<size_t>(fit)) + L"...",
              Measure(font, word.c_str(), fit).cx + dots.cx, size.cy);
        // stopped_ makes later PlaceWord calls and the Run loop do nothing.
        stopped_ = true;
        return;
    }
    if (isSpace) {  // a space that does not fit ends the line and is dropped
        NewLine();
        return;
    }
    // Only a word that has something before it on the line moves down whole; a word too long for
    // an empty line is broken below instead.
    if ((style_ & DT_WORDBREAK) != 0 && x_ > 0) {
        NewLine();
        PlaceWord(word, false);
        return;
    }
    int fit = FitCount(font, word, room);
    if (fit <= 0) {
        if (x_ > 0) {
            NewLine();
            PlaceWord(word, false);
            return;
        }
        // Without this, a character wider than the whole rectangle would place nothing and recurse
        // forever.
        fit = 1;  // a line always takes at least one character
    }
    Place(word.substr(0, static_cast<size_t>(fit)), Measure(font, word.c_str(), fit).cx, size.cy);
    if (static_cast<size_t>(fit) < word.size()) {
        NewLine();
        PlaceWord(word.substr(static_cast<size_t>(fit)), false);
    }
}

// Splits the parameters into the image description and the frame numbers. A description containing
// '=' ends at its last quote; otherwise it ends at the first space. The image is cut into frames
// equal strips and the strip at index is drawn. For example, a 120-pixel-wide image with "4 2"
// gives width 30 and source x from 60 to 90.
void HtmlLayout::PlaceImage(const std::wstring& params) {
    // "<i name count index>" or "<i file='name' ... count index>".
    std::wstring image = params;
    std::wstring rest;
    const size_t lastQuote = params.rfind(L'\'');
    if (params.find(L"=") != std::wstring::npos && lastQuote != std::wstring::npos) {
        image = params.substr(0, lastQuote + 1);
        rest = params.substr(lastQuote + 1);
    } else {
        const size_t space = params.find(L' ');
        if (space != std::wstring::npos) {
            image = params.substr(0, space);
            rest = params.substr(space + 1);
        }
    }
    int frames = 1;
    int index = 0;
    // Two optional numbers; wcstol rather than swscanf keeps the C library's whole
    // scanf engine out of the program for this one use.
    const wchar_t* cursor = rest.c_str();
    wchar_t* end = nullptr;
    const long framesRead = wcstol(cursor, &end, 10);
    if (end != cursor) {
        frames = static_cast<int>(framesRead);
        cursor = end;
        const long indexRead = wcstol(cursor, &end, 10);
        if (end != cursor) index = static_cast<int>(indexRead);
    }
    // With these bounds the source strip stays inside the image, because width times frames never
    // exceeds nX.
    if (frames < 1) frames = 1;
    if (index < 0 || index >= frames) index = 0;
    if (manager_ == nullptr) return;
    TDrawInfo info;
    if (!CRenderHelper::ParseDrawString(image.c_str(), info)) return;
    const TImageInfo* loaded = manager_->GetImageAtScale(
        info.sImageName, info.sResType.IsEmpty() ? nullptr : info.sResType.GetData(), info.dwMask, false);
    if (loaded == nullptr) return;
    const int width = loaded->nX / frames;
    // An image that overflows wraps only when the line already holds something and wrapping is
    // allowed.
    if (x_ > 0 && x_ + width > AvailableWidth() && (style_ & DT_SINGLELINE) == 0) NewLine();
    // An image is a piece with empty text; Draw tells it apart by its image pointer.
    Place(L"", width, loaded->nY);
    pieces_.back().image = loaded;
    pieces_.back().source = RECT{index * width, 0, (index + 1) * width, loaded->nY};
}

// Lengths written in the text are 96-DPI pixels, like the markup's.
int HtmlLayout::Px(int value) const { return manager_ != nullptr ? manager_->Scale(value) : value; }

// Style tags push the current state under their letter before changing it, so that CloseTag can
// restore it. Layout tags (n, p, x, y, h, z) act at once and push nothing, so closing them does
// nothing.
void HtmlLayout::OpenTag(wchar_t letter, const std::wstring& params) {
    switch (letter) {
    case L'a':
        saved_[letter].push_back(state_);
        // Each a tag gets a new index into linkTargets_, even when its target repeats an earlier
        // one.
        state_.link = static_cast<int>(linkTargets_.size());
        linkTargets_.push_back(params);
        state_.font.lfUnderline = TRUE;
        state_.color = ToColorRef(manager_ != nullptr ? manager_->GetDefaultLinkFontColor() : 0xFF0000FF);
        break;
    case L'b':
        saved_[letter].push_back(state_);
        state_.font.lfWeight = FW_BOLD;
        break;
    case L'c': {
        saved_[letter].push_back(state_);
        const wchar_t* p = params.c_str();
        if (*p == L'#') ++p;
        // Read as a signed number: eight digits of 0x80000000 or more saturate.
        const long value = wcstol(p, nullptr, 16);
        const DWORD rgb = static_cast<DWORD>(value);
        state_.color = ToColorRef(rgb);
        break;
    }
    case L'f': {
        saved_[letter].push_back(state_);
        // A leading digit names one of the manager's fonts. For example, "<f 2>" switches to the
        // manager's font 2, or to the stock font if there is none.
        if (!params.empty() && iswdigit(params[0])) {
            state_.font = fonts_.Adopt(FontOf(manager_, _wtoi(params.c_str())));
            break;
        }
        // Face name, then size and the style words.
        LOGFONTW lf = base_.font;
        lf.lfWeight = FW_NORMAL;
        lf.lfItalic = lf.lfUnderline = FALSE;
        std::wstring face;
        size_t i = 0;
        while (i < params.size() && params[i] != L' ') face += params[i++];
        int size = 0;
        // The size is read just after the first space. For example, "Tahoma 12 bold" gives face
        // Tahoma, size 12 scaled through Px, and bold weight.
        if (i < params.size()) size = _wtoi(params.c_str() + i + 1);
        if (params.find(L"bold") != std::wstring::npos) lf.lfWeight = FW_BOLD;
        if (params.find(L"underline") != std::wstring::npos) lf.lfUnderline = TRUE;
        if (params.find(L"italic") != std::wstring::npos) lf.lfItalic = TRUE;
        wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        // A negative height asks GDI for a character height rather than a cell height.
        if (size > 0) lf.lfHeight = -Px(size);
        lf.lfCharSet = DEFAULT_CHARSET;
        if (fonts_.Get(lf) != nullptr) state_.font = lf;  // an uncreatable font keeps the current one
        break;
    }
    case L'i':
        // With no parameters the tag means italic. With parameters it is an inline image, so the
        // pending word is flushed first and no style is pushed.
        if (params.empty()) {
            saved_[letter].push_back(state_);
            state_.font.lfItalic = TRUE;
        } else {
            Flush();
            PlaceImage(params);
        }
        break;
    case L'n':
        NewLine();
        break;
    case L'p':
        // Starts a new line unless already at the start of one, then adds scaled spacing above it;
        // repeated p tags add up.
        if (x_ > 0) NewLine();
        lines_.back().spacing += Px(_wtoi(params.c_str()));
        break;
    case L's':
        saved_[letter].push_back(state_);
        state_.selected = true;
        break;
    case L'u':
        saved_[letter].push_back(state_);
        state_.font.lfUnderline = TRUE;
        break;
    case L'v':
        saved_[letter].push_back(state_);
        state_.valign = params == L"center" ? kCenter : (params == L"top" ? kTop : kBottom);
        break;
    case L'x':
        x_ += Px(_wtoi(params.c_str()));
        break;
    case L'y':
        // Fixes the current line's height; Finish keeps it even when a taller piece sits on that
        // line.
        lines_.back().height = Px(_wtoi(params.c_str()));
        lines_.back().fixedHeight = true;
        break;
    case L'h':
    case L'z': {
        // Counted from the device context's origin; one dark skin colour pins the column.
        int column = _wtoi(params.c_str());
        if (defaultColor_ == 0xFF17171A) column = letter == L'h' ? 322 : 214;
        // The column is counted from the device context's origin while x_ is relative to the
        // rectangle, hence the subtraction of rc_.left.
        x_ = column - rc_.left;
        break;
    }
    default:
        break;  // unknown letters are skipped with their parameters
    }
}

// Pops the style saved by the latest open tag of the same letter and restores only the fields that
// tag changed. So in "<b><u>x</b>y</u>", "y" stays underlined but not bold. A close with no
// matching open is ignored.
void HtmlLayout::CloseTag(wchar_t letter) {
    auto found = saved_.find(letter);
    if (found == saved_.end() || found->second.empty()) return;
    const Style previous = found->second.back();
    found->second.pop_back();
    switch (letter) {
    case L'a':
        state_.link = previous.link;
        state_.color = previous.color;
        state_.font.lfUnderline = previous.font.lfUnderline;
        break;
    case L'b': state_.font.lfWeight = previous.font.lfWeight; break;
    case L'c': state_.color = previous.color; break;
    // Restoring the whole font description also undoes any b, i or u changes made inside the f
    // tag.
    case L'f': state_.font = previous.font; break;
    case L'i': state_.font.lfItalic = previous.font.lfItalic; break;
    case L's': state_.selected = previous.selected; break;
    case L'u': state_.font.lfUnderline = previous.font.lfUnderline; break;
    case L'v': state_.valign = previous.valign; break;
    default: break;
    }
}

// Either bracket may end a tag, whichever bracket opened it.
bool IsTagEnd(wchar_t ch) { return ch == L'>' || ch == L'}'; }

// Scans the text once. Escaped brackets join the current word. Closing and opening tags flush the
// word first. An r tag copies text up to its closing tag without reading any tags. A newline ends
// the line. A space is placed as its own one-space word that can wrap. Carriage returns are
// dropped.
void HtmlLayout::Run(const wchar_t* text) {
    const wchar_t* p = text;
    while (*p != 0 && !stopped_) {
        const wchar_t ch = *p;
        if (ch == L'<' || ch == L'{') {
            // A bracket written inside the other kind of bracket is drawn as it stands.
            if (ch == L'<' && (p[1] == L'{' || p[1] == L'}') && p[2] == L'>') {
                word_ += p[1];
                p += 3;
                continue;
            }
            if (ch == L'{' && (p[1] == L'<' || p[1] == L'>') && p[2] == L'}') {
                word_ += p[1];
                p += 3;
                continue;
            }
            // A closing tag is exactly four characters, such as "</b>" or "{/b}"; anything longer
            // is not a tag and is drawn as text.
            if (p[1] == L'/' && p[2] >= L'a' && p[2] <= L'z' && IsTagEnd(p[3])) {
                Flush();
                CloseTag(p[2]);
                p += 4;
                continue;
            }
            // An opening tag is one lowercase letter followed by a space or an end bracket, so
            // "<bold>" is drawn as text. Its parameters run to the first end bracket, with leading
            // and trailing spaces trimmed. An unterminated tag takes the rest of the text as its
            // parameters.
            if (p[1] >= L'a' && p[1] <= L'z' && (p[2] == L' ' || IsTagEnd(p[2]))) {
                Flush();
                const wchar_t letter = p[1];
                p += 2;
                while (*p == L' ') ++p;
                const wchar_t* start = p;
                while (*p != 0 && !IsTagEnd(*p)) ++p;
                std::wstring params(start, static_cast<size_t>(p - start));
                while (!params.empty() && params.back() == L' ') params.pop_back();
                // Steps past the end bracket unless the text ended first.
                if (*p != 0) ++p;
                if (letter == L'r') {
                    // Raw: up to the closing r tag, nothing is interpreted.
                    const wchar_t* end = p;
                    while (*end != 0 && !((end[0] == L'<' || end[0] == L'{') && end[1] == L'/' && end[2] == L'r' &&
                                          IsTagEnd(end[3]))) {
                        ++end;
                    }
                    for (const wchar_t* q = p; q < end; ++q) {
                        if (*q == L' ') {
                            Flush();
                            PlaceWord(L" ", true);
                        } else {
                            word_ += *q;
                        }
                    }
                    Flush();
                    // Without a closing r tag, the raw text runs to the end of the text.
                    p = *end != 0 ? end + 4 : end;
                    continue;
                }
                OpenTag(letter, params);
                continue;
            }
        }
        if (ch == L'\n') {
            Flush();
            NewLine();
        } else if (ch == L' ') {
            Flush();
            PlaceWord(L" ", true);
        } else if (ch != L'\r') {
            word_ += ch;
        }
        ++p;
    }
    Flush();
}

void HtmlLayout::Finish() {
    for (const Piece& piece : pieces_) {
        Line& line = lines_[static_cast<size_t>(piece.line)];
        if (!line.fixedHeight && piece.height > line.height) line.height = piece.height;
        if (piece.x + piece.width > line.width) line.width = piece.x + piece.width;
    }
    int top = 0;
    for (Line& line : lines_) {
        // An empty line here takes the height of the font in force at the end of the text.
        if (line.height == 0) line.height = Measure(CurrentFont(), L"", 0).cy;
        top += line.spacing;
        line.top = top;
        top += line.height;
        if (line.width > maxWidth_) maxWidth_ = line.width;
    }
    totalHeight_ = top;
}

// The block is shifted down for DT_VCENTER or DT_BOTTOM. Each line is shifted across by its own
// width for DT_CENTER or DT_RIGHT. Each piece then sits in its line by its vertical alignment.
void HtmlLayout::Draw(RECT* links, CWideString* linkTexts, int& linkCount) {
    int blockTop = rc_.top;
    const int room = rc_.bottom - rc_.top;
    if ((style_ & DT_VCENTER) != 0) {
        // For example, a room 100 high with text 40 high moves the block down 30; text taller than
        // the room moves it up.
        blockTop += (room - totalHeight_) / 2;
    } else if ((style_ & DT_BOTTOM) != 0) {
        blockTop += room - totalHeight_;
    }
    auto pieceRect = [&](const Piece& piece) {
        const Line& line = lines_[static_cast<size_t>(piece.line)];
        int left = rc_.left + piece.x;
        if ((style_ & DT_CENTER) != 0) {
            left += (AvailableWidth() - line.width) / 2;
        } else if ((style_ & DT_RIGHT) != 0) {
            left += AvailableWidth() - line.width;
        }
        int y = blockTop + line.top;
        if (piece.valign == kBottom) {
            y += line.height - piece.height;
        } else if (piece.valign == kCenter) {
            y += (line.height - piece.height) / 2;
        }
        return RECT{left, y, left + piece.width, y + piece.height};
    };

    // Link rectangles: one per link and line, covering its runs on that line.
    struct LinkRect {
        int link;
        int line;
        RECT rc;
    };
    std::vector<LinkRect> linkRects;
    for (const Piece& piece : pieces_) {
        if (piece.link < 0) continue;
        const RECT rc = pieceRect(piece);
        // Consecutive pieces of one link on one line merge into one rectangle, so a link that
        // wraps onto two lines gives two rectangles.
        if (!linkRects.empty() && linkRects.back().link == piece.link && linkRects.back().line == piece.line) {
            ::UnionRect(&linkRects.back().rc, &linkRects.back().rc, &rc);
        } else {
            linkRects.push_back(LinkRect{piece.link, piece.line, rc});
        }
    }
    // linkCount comes in as the capacity of links and linkTexts and goes out as the number filled.
    // Rectangles beyond the capacity are not reported but still count for hover detection.
    const int capacity = linkCount;
    int reported = 0;
    for (const LinkRect& lr : linkRects) {
        if (reported >= capacity) break;
        if (links != nullptr) links[reported] = lr.rc;
        if (linkTexts != nullptr) linkTexts[reported] = linkTargets_[static_cast<size_t>(lr.link)].c_str();
        ++reported;
    }
    linkCount = reported;

    std::wstring hoverTarget;
    bool hovering = false;
    if (manager_ != nullptr) {
        const POINT mouse = manager_->GetMousePos();
        // The first rectangle under the mouse decides the hovered target. Every piece whose link
        // has the same target text is then drawn in the hover colour, even in another a tag.
        for (const LinkRect& lr : linkRects) {
            if (::PtInRect(&lr.rc, mouse)) {
                hoverTarget = linkTargets_[static_cast<size_t>(lr.link)];
                hovering = true;
                break;
            }
        }
    }

    CRenderClip clip;
    CRenderHelper::GenerateClip(dc_, rc_, clip);
    // The previous font is saved once and restored after the loop, while each piece selects its
    // own font.
    HGDIOBJ oldFont = ::SelectObject(dc_, FontOf(manager_, -1));
    const COLORREF selectedBk = ToColorRef(manager_ != nullptr ? manager_->GetDefaultSelectedBkColor() : 0xFFBAE4FF);
    for (const Piece& piece : pieces_) {
        const RECT rc = pieceRect(piece);
        if (piece.image != nullptr) {
            CRenderHelper::DrawImage(dc_, piece.image->hBitmap, rc, rc_, piece.source, RECT{}, piece.image->bAlpha);
            continue;
        }
        COLORREF color = piece.color;
        if (hovering && piece.link >= 0 && linkTargets_[static_cast<size_t>(piece.link)] == hoverTarget) {
            color = ToColorRef(manager_->GetDefaultLinkHoverFontColor());
        }
        ::SelectObject(dc_, piece.font);
        ::SetTextColor(dc_, color);
        // Selected pieces are drawn on an opaque background in the selection colour; all others
        // are drawn transparent.
        if (piece.selected) {
            ::SetBkMode(dc_, OPAQUE);
            ::SetBkColor(dc_, selectedBk);
        } else {
            ::SetBkMode(dc_, TRANSPARENT);
        }
        ::TextOutW(dc_, rc.left, rc.top, piece.text.c_str(), static_cast<int>(piece.text.size()));
    }
    ::SetBkMode(dc_, TRANSPARENT);
    ::SelectObject(dc_, oldFont);
}

}  // namespace

namespace {

// A measure (DT_CALCRECT) answered from the window's cache: rc becomes what it was
// calculated to from the same room before.
bool measuredBefore(CWindowManagerUI* manager, const TextExtentCache::Key& key, RECT& rc) {
    if (manager == nullptr) return false;
    RECT measured{};
    if (!manager->GetTextExtents().Find(key, measured)) return false;
    ::OffsetRect(&measured, rc.left, rc.top);
    rc = measured;
    return true;
}

void rememberMeasure(CWindowManagerUI* manager, TextExtentCache::Key key, const RECT& room, const RECT& rc) {
    if (manager == nullptr) return;
    RECT measured = rc;
    ::OffsetRect(&measured, -room.left, -room.top);
    manager->GetTextExtents().Store(std::move(key), measured);
}

// The key holds the translated text and the room's width and height but not its position, plus the
// style bits as given, so a change of width or style misses the cache.
TextExtentCache::Key measureKey(HFONT font, UINT style, bool tagged, const RECT& rc, const CWideString& shown) {
    TextExtentCache::Key key;
    key.font = font;
    key.style = style;
    key.tagged = tagged;
    key.width = rc.right - rc.left;
    key.height = rc.bottom - rc.top;
    key.text.assign(shown.GetData(), static_cast<size_t>(shown.GetLength()));
    return key;
}

}  // namespace

// The text goes through TranslateText first, so measuring, drawing and the cache key all use the
// shown text. A measure with a manager is answered from the window's cache when possible;
// otherwise DrawTextW calculates it and the result is stored. Without a manager, DT_CALCRECT
// reaches the drawing branch, where DrawTextW still only calculates rc.
void CRenderHelper::DrawText(HDC hDC, CWindowManagerUI* manager, RECT& rc, const wchar_t* text, DWORD color, int font,
                             UINT style) {
    if (hDC == nullptr || text == nullptr) return;
    FrameSteps::Step timed(FrameSteps::Text);
    CWideString shown(text);
    TranslateText(shown);
    if ((style & DT_CALCRECT) != 0 && manager != nullptr) {
        HFONT handle = FontOf(manager, font);
        TextExtentCache::Key key = measureKey(handle, style, false, rc, shown);
        if (measuredBefore(manager, key, rc)) return;
        // The room is saved before DrawTextW rewrites rc, because the stored entry is made
        // relative to it.
        const RECT room = rc;
        HGDIOBJ old = ::SelectObject(hDC, handle);
        ::DrawTextW(hDC, shown, -1, &rc, style | DT_NOPREFIX);
        ::SelectObject(hDC, old);
        rememberMeasure(manager, std::move(key), room, rc);
        return;
    }
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, ToColorRef(color));
    HGDIOBJ old = ::SelectObject(hDC, FontOf(manager, font));
    ::DrawTextW(hDC, shown, -1, &rc, style | DT_NOPREFIX);
    ::SelectObject(hDC, old);
}

// Measuring sets rc to the laid-out extent from its top-left corner and reports no links, while
// drawing fills links up to linkCount. A cache hit skips layout entirely. With a null manager a
// measure still lays out, but nothing is stored.
void CRenderHelper::DrawHtmlText(HDC hDC, CWindowManagerUI* manager, RECT& rc, const wchar_t* text, DWORD color,
                                 RECT* links, CWideString* linkTexts, int& linkCount, int font, UINT style) {
    if (hDC == nullptr || text == nullptr) {
        linkCount = 0;
        return;
    }
    FrameSteps::Step timed(FrameSteps::Text);
    CWideString shown(text);
    TranslateText(shown);
    const bool measure = (style & DT_CALCRECT) != 0;
    const RECT room = rc;
    TextExtentCache::Key key;
    if (measure && manager != nullptr) {
        // The key uses the starting font; fonts switched to inside the text are covered by the
        // text itself, tags included.
        key = measureKey(FontOf(manager, font), style, true, rc, shown);
        if (measuredBefore(manager, key, rc)) {
            linkCount = 0;
            return;
        }
    }
    HtmlLayout layout(hDC, manager, rc, color, font, style);
    layout.Run(shown);
    layout.Finish();
    if (measure) {
        const SIZE extent = layout.Extent();
        // The width is that of the widest line, not of the room, so a short text measured in a
        // wide room gets a narrow rc.
        rc.right = rc.left + extent.cx;
        rc.bottom = rc.top + extent.cy;
        linkCount = 0;
        rememberMeasure(manager, std::move(key), room, rc);
        return;
    }
    layout.Draw(links, linkTexts, linkCount);
}

}  // namespace ui
