// Plain and tagged text drawing, "@" translation, the label's text attributes and
// size estimate, and legible Chinese text through the substituted font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "DrawCanvas.h"
#include "ui/Label.h"
#include "ui/RenderHelper.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

using namespace ui;
using uitest::DrawCanvas;

namespace {

// The font is registered under id 7 in SetUp, and every helper draws with that id and a
// single-line, vertically centred style.
constexpr int kFont = 7;
constexpr UINT kStyle = DT_SINGLELINE | DT_VCENTER;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, manager_.AddFont(kFont, L"Tahoma", 20, false, false, false)); }

    // Tagged text drawn black on white into a fresh canvas.
    void Html(DrawCanvas& canvas, const wchar_t* text, UINT style = kStyle) {
        RECT rc{0, 0, canvas.width(), canvas.height()};
        // With null arrays and a count of 0, no link rectangles or texts are collected.
        int links = 0;
        CRenderHelper::DrawHtmlText(canvas.dc(), &manager_, rc, text, 0xFF000000, nullptr, nullptr, links, kFont,
                                    style);
    }
    void Plain(DrawCanvas& canvas, const wchar_t* text) {
        RECT rc{0, 0, canvas.width(), canvas.height()};
        CRenderHelper::DrawText(canvas.dc(), &manager_, rc, text, 0xFF000000, kFont, kStyle);
    }
    int Ink(const DrawCanvas& canvas) {
        // Ink counts every pixel that is not white in the whole canvas.
        return canvas.CountNot(RECT{0, 0, canvas.width(), canvas.height()}, RGB(255, 255, 255));
    }
    // The most dark pixels found in one row (an underline is one long dark row).
    int WidestRow(const DrawCanvas& canvas) {
        // A pixel counts as dark when its green channel is below 96, so black and pure red text
        // both count.
        int best = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < canvas.width(); ++x) {
                if (GetGValue(canvas.At(x, y)) < 96) ++dark;
            }
            best = std::max(best, dark);
        }
        return best;
    }
    SIZE Measure(const wchar_t* text, UINT style = kStyle) {
        DrawCanvas canvas(10, 10);
        // A room 9999 pixels wide never wraps a line. With DT_CALCRECT the call writes the needed
        // size into rc, which the helper then returns.
        RECT rc{0, 0, 9999, 40};
        int links = 0;
        CRenderHelper::DrawHtmlText(canvas.dc(), &manager_, rc, text, 0xFF000000, nullptr, nullptr, links, kFont,
                                    style | DT_CALCRECT);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }

    CWindowManagerUI manager_;
};

}  // namespace

TEST_F(TextTest, HtmlTagsChangeWhatTheyShould) {
    DrawCanvas plain(300, 40), bold(300, 40), red(300, 40), plainRed(300, 40), under(300, 40), underParam(300, 40);
    Html(plain, L"Bold text");
    Html(bold, L"<b>Bold text</b>");
    Html(red, L"<c #FF0000>Red</c>");
    Html(plainRed, L"Red");
    Html(under, L"<u>Underlined</u>");
    Html(underParam, L"<u #FF0000>Underlined</u>");
    // Bold text must leave at least 10% more ink than the same text drawn plain.
    EXPECT_GT(Ink(bold), Ink(plain) * 11 / 10);
    EXPECT_GT(red.CountReddish(RECT{0, 0, 300, 40}), 20);
    EXPECT_EQ(0, plainRed.CountReddish(RECT{0, 0, 300, 40}));
    EXPECT_GT(Ink(plainRed), 20);

    DrawCanvas notUnder(300, 40);
    Html(notUnder, L"Underlined");
    const int textWidth = Measure(L"Underlined").cx;
    // An underline gives one dark row at least 80% of the text's width, while plain glyphs alone
    // stay under 60%.
    EXPECT_GE(WidestRow(under), textWidth * 8 / 10);
    EXPECT_LT(WidestRow(notUnder), textWidth * 6 / 10);
    // A colour written on the underline tag is ignored.
    EXPECT_TRUE(under.SameAs(underParam));
    // No red appears at all, so the underline is drawn in the text colour and not in the colour
    // given on the tag.
    EXPECT_EQ(0, underParam.CountReddish(RECT{0, 0, 300, 40}));

    // A closing tag restores the state before its opening tag.
    DrawCanvas after(300, 40), reference(300, 40);
    Html(after, L"<b>x</b>plain");
    // Writing the default black explicitly must look the same as text drawn after </b>, showing
    // the colour went back to what it was before <b>.
    Html(reference, L"<b>x</b><c #000000>plain</c>");
    EXPECT_TRUE(after.SameAs(reference));
}

TEST_F(TextTest, HtmlLayoutBreaksRawTextBracesAndLinks) {
    const SIZE one = Measure(L"line");
    const SIZE two = Measure(L"line<n>line");
    // <n> breaks the line: the width matches a single "line" and the height is at least doubled. A
    // raw "\n" is expected to break the same way.
    EXPECT_EQ(one.cx, two.cx);
    EXPECT_GE(two.cy, one.cy * 2);
    EXPECT_GE(Measure(L"line\nline").cy, one.cy * 2);
    // Raw text draws its tags as text.
    EXPECT_GT(Measure(L"<r><b>x</b></r>").cx, Measure(L"<b>x</b>").cx * 3);
    // A brace inside angle brackets (and the other way round) draws the bracket.
    DrawCanvas brace(100, 40), rawBrace(100, 40), angle(100, 40), rawAngle(100, 40);
    Html(brace, L"<{>a<}>");
    Html(rawBrace, L"<r>{a}</r>");
    Html(angle, L"{<}a{>}");
    Html(rawAngle, L"<r><a></r>");
    EXPECT_TRUE(brace.SameAs(rawBrace));
    EXPECT_TRUE(angle.SameAs(rawAngle));
    EXPECT_GT(Ink(brace), 0);
    // Unknown tag letters vanish with their parameters; "x" advances the pen.
    EXPECT_EQ(Measure(L"ab").cx, Measure(L"a<q 123>b</q>").cx);
    // The pen moves 30 pixels, so the width is that of "ab" plus exactly 30.
    EXPECT_EQ(Measure(L"ab").cx + 30, Measure(L"a<x 30>b").cx);
    // Word wrapping in a narrow rectangle makes more lines.
    DrawCanvas narrow(10, 10);
    // A 60-pixel room cannot hold the four words on one line, so the measured height must be at
    // least three lines.
    RECT rc{0, 0, 60, 9999};
    int links = 0;
    CRenderHelper::DrawHtmlText(narrow.dc(), &manager_, rc, L"one two three four", 0xFF000000, nullptr, nullptr,
                                links, kFont, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(rc.bottom - rc.top, one.cy * 3);
    EXPECT_LE(rc.right - rc.left, 60);

    DrawCanvas canvas(300, 40);
    RECT area{0, 0, 300, 40};
    RECT linkRects[4]{};
    CWideString linkTexts[4];
    // On input the count is the capacity of the arrays, 4. On output it is the number of links
    // found.
    int count = 4;
    CRenderHelper::DrawHtmlText(canvas.dc(), &manager_, area, L"see <a http://example.test/>the link</a> here",
                                0xFF000000, linkRects, linkTexts, count, kFont, kStyle);
    ASSERT_EQ(1, count);
    EXPECT_STREQ(L"http://example.test/", linkTexts[0].GetData());
    EXPECT_GT(linkRects[0].left, 10);
    EXPECT_GT(linkRects[0].right - linkRects[0].left, 20);
    // The link is drawn in the window's link colour (blue).
    const COLORREF mid = canvas.At((linkRects[0].left + linkRects[0].right) / 2, linkRects[0].bottom - 1);
    // The sample is taken at the middle of the link's width on its bottom row, where a blue
    // channel above 150 is expected.
    EXPECT_GT(GetBValue(mid), 150);
}

TEST_F(TextTest, TextsStartingWithAtAreTranslatedAndAmpersandsStay) {
    SetString(L"uidraw_browse", L"Browse...");
    DrawCanvas translated(200, 40), written(200, 40), html(200, 40), htmlWritten(200, 40);
    // Plain drawing translates "@uidraw_browse" to its string before drawing, so it must match the
    // written-out text pixel for pixel.
    Plain(translated, L"@uidraw_browse");
    Plain(written, L"Browse...");
    EXPECT_TRUE(translated.SameAs(written));
    Html(html, L"@uidraw_browse");
    Html(htmlWritten, L"Browse...");
    EXPECT_TRUE(html.SameAs(htmlWritten));
    DrawCanvas at(200, 40), missing(200, 40);
    Plain(at, L"@");
    Plain(missing, L"@uidraw_missing");
    EXPECT_GT(Ink(at), 0);
    // An unknown id is drawn as written, so its ink is well over three times that of a lone "@".
    EXPECT_GT(Ink(missing), Ink(at) * 3);

    DrawCanvas amp(200, 40), noPrefix(200, 40);
    Plain(amp, L"A&B");
    RECT rc{0, 0, 200, 40};
    SelectObject(noPrefix.dc(), manager_.GetFont(kFont));
    SetBkMode(noPrefix.dc(), TRANSPARENT);
    DrawTextW(noPrefix.dc(), L"A&B", -1, &rc, kStyle | DT_NOPREFIX);
    // The result equals DrawTextW with DT_NOPREFIX, so "&" is drawn as itself and does not
    // underline the next letter.
    EXPECT_TRUE(amp.SameAs(noPrefix));
}

TEST_F(TextTest, LabelAttributesAndSizeEstimate) {
    CLabelUI label;
    label.SetManager(&manager_, nullptr, false);
    label.SetAttribute(L"font", L"7");
    label.SetAttribute(L"text", L"Install now");
    label.SetAttribute(L"textpadding", L"2,3,4,5");
    // If the font reports no positive height, fontHeight is 0 and the height check below is
    // skipped.
    const int fontHeight = manager_.GetFontInfo(kFont)->tm.tmHeight > 0 ? manager_.GetFontInfo(kFont)->tm.tmHeight : 0;
    SIZE size = label.EstimateSize(SIZE{500, 500});
    const SIZE text = Measure(L"Install now");
    // The width is the text plus left and right padding, 2 + 4 = 6. For the height, the top and
    // bottom padding add 3 + 5 = 8, and the test expects a further 8 beyond that.
    EXPECT_NEAR(text.cx + 6, size.cx, 1);
    if (fontHeight > 0) {
        EXPECT_EQ(fontHeight + 8 + 8, size.cy);
    }
    label.SetText(L"Install now, please");
    EXPECT_GT(label.EstimateSize(SIZE{500, 500}).cx, size.cx);
    // maxwidthex caps the width at 50, and 0 removes the cap, after which minwidthex raises the
    // width to 900.
    label.SetAttribute(L"maxwidthex", L"50");
    EXPECT_EQ(50, label.EstimateSize(SIZE{500, 500}).cx);
    label.SetAttribute(L"maxwidthex", L"0");
    label.SetAttribute(L"minwidthex", L"900");
    EXPECT_EQ(900, label.EstimateSize(SIZE{500, 500}).cx);
    // A fixed width and height replace the estimate entirely.
    label.SetAttribute(L"width", L"40");
    label.SetAttribute(L"height", L"30");
    size = label.EstimateSize(SIZE{500, 500});
    EXPECT_EQ(40, size.cx);
    EXPECT_EQ(30, size.cy);

    CLabelUI multi;
    multi.SetManager(&manager_, nullptr, false);
    multi.SetAttribute(L"font", L"7");
    multi.SetAttribute(L"multiline", L"true");
    multi.SetAttribute(L"text", L"one two three four five six seven");
    EXPECT_EQ(0u, multi.GetTextStyle() & DT_SINGLELINE);
    const int wide = multi.EstimateSize(SIZE{2000, 500}).cy;
    // In an 80-pixel room the words wrap onto several lines, so the height is more than twice the
    // one-line height.
    EXPECT_GT(multi.EstimateSize(SIZE{80, 500}).cy, wide * 2);

    CLabelUI aligned;
    aligned.SetAttribute(L"align", L"center");
    // Setting "left" after "center" must clear the centre flag instead of adding to it.
    aligned.SetAttribute(L"align", L"left");
    EXPECT_EQ(0u, aligned.GetTextStyle() & (DT_CENTER | DT_RIGHT));
    aligned.SetAttribute(L"align", L"right");
    EXPECT_EQ(static_cast<UINT>(DT_RIGHT), aligned.GetTextStyle() & (DT_CENTER | DT_RIGHT));
    aligned.SetAttribute(L"valign", L"bottom");
    EXPECT_EQ(static_cast<UINT>(DT_BOTTOM), aligned.GetTextStyle() & (DT_VCENTER | DT_BOTTOM));
    aligned.SetAttribute(L"endellipsis", L"true");
    EXPECT_NE(0u, aligned.GetTextStyle() & DT_END_ELLIPSIS);
    aligned.SetAttribute(L"enabledeffect", L"true");  // accepted, not a custom attribute
    EXPECT_EQ(nullptr, aligned.GetCustomAttribute(L"enabledeffect"));
}

TEST_F(TextTest, MeasuresComeBackFromTheWindowsCacheAsTheTextWouldMeasure) {
    // Every measure is taken once per font, style, room and text: the same text measured
    // again is a look-up, and what it answers is what measuring gives.
    struct Case {
        const wchar_t* text;
        UINT style;
        LONG width;  // the room
        bool tagged;
    };
    // The second and third cases share a text but differ in room. Each must therefore add its own
    // entry.
    const Case cases[] = {
        {L"Install now", DT_SINGLELINE | DT_VCENTER, 9999, false},
        {L"one two three four five six seven", DT_WORDBREAK, 80, false},
        {L"one two three four five six seven", DT_WORDBREAK, 400, false},
        {L"Install <b>now</b>", DT_SINGLELINE | DT_VCENTER, 9999, true},
        {L"one <b>two</b> three four five six seven", DT_WORDBREAK, 80, true},
    };
    DrawCanvas canvas(10, 10);
    // Emptying the cache first makes the size before each case a known base.
    manager_.GetTextExtents().Clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)) << " in " << c.width);
        const size_t before = manager_.GetTextExtents().Size();
        RECT first{5, 7, 5 + c.width, 7 + 500};
        RECT again{5, 7, 5 + c.width, 7 + 500};
        RECT moved{105, 207, 105 + c.width, 207 + 500};  // the same room elsewhere
        for (RECT* rc : {&first, &again, &moved}) {
            int links = 0;
            if (c.tagged) {
                CRenderHelper::DrawHtmlText(canvas.dc(), &manager_, *rc, c.text, 0, nullptr, nullptr, links, kFont,
                                            c.style | DT_CALCRECT);
            } else {
                CRenderHelper::DrawText(canvas.dc(), &manager_, *rc, c.text, 0, kFont, c.style | DT_CALCRECT);
            }
        }
        // Three measurements per case add exactly one entry, so the second and third are look-ups.
        EXPECT_EQ(before + 1, manager_.GetTextExtents().Size());
        RECT direct{5, 7, 5 + c.width, 7 + 500};
        if (!c.tagged) {
            // The plain texts are also measured directly with DT_NOPREFIX, giving the value the
            // cached answer must equal.
            HGDIOBJ old = ::SelectObject(canvas.dc(), manager_.GetFont(kFont));
            ::DrawTextW(canvas.dc(), c.text, -1, &direct, c.style | DT_CALCRECT | DT_NOPREFIX);
            ::SelectObject(canvas.dc(), old);
        }
        EXPECT_TRUE(::EqualRect(&first, &again));
        EXPECT_EQ(first.right - first.left, moved.right - moved.left);
        EXPECT_EQ(first.bottom - first.top, moved.bottom - moved.top);
        // The cached size is placed at the caller's own top-left, so the moved room keeps its
        // 105,207 origin.
        EXPECT_EQ(105, moved.left);
        EXPECT_EQ(207, moved.top);
        if (!c.tagged) {
            EXPECT_EQ(direct.right - direct.left, first.right - first.left);
            EXPECT_EQ(direct.bottom - direct.top, first.bottom - first.top);
        }
    }
}

TEST_F(TextTest, ALabelMeasuresAnewWhenItsFontOrTranslationChanges) {
    // A measure kept from before would leave the label at its old size.
    SetString(L"uidraw_cached", L"Install");
    CLabelUI label;
    label.SetManager(&manager_, nullptr, false);
    label.SetAttribute(L"font", L"7");
    label.SetAttribute(L"text", L"@uidraw_cached");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the translation", [] { SetString(L"uidraw_cached", L"Install the player now"); }},
        {"the font, made larger",
         [&] { ASSERT_NE(nullptr, manager_.AddFont(kFont, L"Tahoma", 32, false, false, false)); }},
        {"the default font",
         [&] {
             label.SetAttribute(L"font", L"-1");
             manager_.SetDefaultFont(L"Tahoma", 40, false, false, false);
         }},
    };
    // Each step below must make the label wider than it was after the step before.
    LONG width = label.EstimateSize(SIZE{2000, 500}).cx;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        label.SetText(L"@uidraw_cached");  // the label's own estimate goes; the window's cache may stay
        const LONG now = label.EstimateSize(SIZE{2000, 500}).cx;
        EXPECT_GT(now, width);
        width = now;
    }
}

TEST_F(TextTest, ChineseAndEnglishLabelsDrawThroughTheSubstitutedFont) {
    // Font 1 is regular at size 18 and font 2 is bold at size 14, both under the same face name.
    ASSERT_NE(nullptr, manager_.AddFont(1, L"微软雅黑", 18, false, false, false));
    ASSERT_NE(nullptr, manager_.AddFont(2, L"微软雅黑", 14, true, false, false));
    DrawCanvas canvas(420, 120);
    const struct {
        const wchar_t* text;
        int font;
        bool html;
    } labels[] = {
        {L"立即安装 ZKPlayer 模拟器", 1, false},
        {L"安装路径：C:\\Program Files\\ZKPlayer", 2, false},
        {L"我已阅读并同意<c #1E90FF><u>《用户协议》</u></c> and <b>Install now</b>", 1, true},
    };
    int top = 5;
    for (const auto& label : labels) {
        CLabelUI control;
        control.SetManager(&manager_, nullptr, false);
        control.SetFont(label.font);
        control.SetShowHtml(label.html);
        control.SetTextColor(0xFF202020);
        control.SetText(label.text);
        control.SetPos(RECT{5, top, 415, top + 34}, false);
        control.DoPaint(canvas.dc(), RECT{0, 0, 420, 120}, nullptr);
        // Ink is counted only inside the label's own 410 x 34 band. Bands are placed 38 apart,
        // which leaves 4 pixels between them.
        const int ink = canvas.CountNot(RECT{5, top, 415, top + 34}, RGB(255, 255, 255));
        EXPECT_GT(ink, 200) << top;
        top += 38;
    }
    // The Chinese glyphs take room of their own: two characters are wider than one.
    SIZE one{}, two{};
    SelectObject(canvas.dc(), manager_.GetFont(1));
    GetTextExtentPoint32W(canvas.dc(), L"安", 1, &one);
    GetTextExtentPoint32W(canvas.dc(), L"安装", 2, &two);
    EXPECT_GT(one.cx, 8);
    // Two glyphs measure exactly twice one glyph, so each has a fixed advance of its own of more
    // than 8 pixels.
    EXPECT_EQ(one.cx * 2, two.cx);
    // When UIDRAW_DUMP is set, the canvas is saved there; the save must succeed.
    if (const char* dump = std::getenv("UIDRAW_DUMP")) {
        std::wstring path(dump, dump + strlen(dump));
        EXPECT_TRUE(canvas.SaveBmp(path));
    }
}

TEST_F(TextTest, LayoutTagsMoveSizeAndMarkTheText) {
    const SIZE plain = Measure(L"text");
    // <y 40> sets the line height to 40 regardless of the font.
    EXPECT_EQ(40, Measure(L"<y 40>text").cy);
    // <p 10> starts a new paragraph with 10 pixels of space: two lines plus 10.
    EXPECT_EQ(plain.cy * 2 + 10, Measure(L"text<p 10>text").cy);
    EXPECT_GT(Measure(L"<f Tahoma 34 bold>text</f>").cy, plain.cy);
    // <f 7> selects font id 7, which is already the font in use, so the width does not change.
    EXPECT_EQ(plain.cx, Measure(L"<f 7>text</f>").cx);
    EXPECT_GT(Measure(L"<b>text</b>").cx, plain.cx);
    // "h" places the pen at a column counted from the device context's origin.
    EXPECT_EQ(100 + plain.cx, Measure(L"<h 100>text").cx);

    DrawCanvas italic(200, 40), upright(200, 40), selected(200, 40);
    Html(italic, L"<i>text</i>");
    Html(upright, L"text");
    EXPECT_FALSE(italic.SameAs(upright));
    Html(selected, L"<s>text</s>");
    // Text under <s> gets this background colour; more than 50 of the canvas's 8000 pixels must
    // match it exactly.
    const COLORREF selectedBk = RGB(0xBA, 0xE4, 0xFF);
    EXPECT_GT(200 * 40 - selected.CountNot(RECT{0, 0, 200, 40}, selectedBk), 50);

    // Single-line text that does not fit ends in "..." with end-ellipsis.
    DrawCanvas cut(10, 10);
    RECT rc{0, 0, 60, 30};
    int links = 0;
    const SIZE dots = Measure(L"...");
    // The 26 letters need far more than 60 pixels, so the line is cut and ends in "...": it stays
    // within 60 but is wider than the dots alone.
    CRenderHelper::DrawHtmlText(cut.dc(), &manager_, rc, L"abcdefghijklmnopqrstuvwxyz", 0xFF000000, nullptr, nullptr,
                                links, kFont, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(rc.right - rc.left, 60);
    EXPECT_GT(rc.right - rc.left, dots.cx);
}

// "<i name count index>" shows one of count equal frames of an image strip: the frame's
// width is placed. Missing, unreadable or out-of-range numbers fall back to one frame.
TEST_F(TextTest, ImageTagPlacesOneFrameOfTheStrip) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"text_image_tag";
    CreateDirectoryW(folder.c_str(), nullptr);
    {  // a 40 x 10 bottom-up 24-bit strip
        // Each row is 40 * 3 = 120 bytes, already a multiple of 4, so the rows need no padding.
        // Every pixel byte is 0x40.
        const int w = 40, h = 10, row = w * 3;
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{};
        info.biSize = sizeof(info);
        info.biWidth = w;
        info.biHeight = h;
        info.biPlanes = 1;
        info.biBitCount = 24;
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(file) + sizeof(info);
        file.bfSize = file.bfOffBits + row * h;
        std::vector<char> pixels(static_cast<size_t>(row * h), 0x40);
        std::string path(folder.begin(), folder.end());
        std::ofstream out(path + "\\strip.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof(file));
        out.write(reinterpret_cast<const char*>(&info), sizeof(info));
        out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    }
    // The resource path is pointed at the temporary folder so the tag's bare file name "strip.bmp"
    // resolves there.
    CWindowManagerUI::SetResourcePath(folder.c_str());
    const struct {
        const wchar_t* tag;
        int width;
    } cases[] = {
        {L"<i strip.bmp>", 40},     {L"<i strip.bmp 4>", 10},    {L"<i strip.bmp 4 3>", 10},
        {L"<i strip.bmp 4 9>", 10}, {L"<i strip.bmp 2 -1>", 20}, {L"<i strip.bmp 0 1>", 40},
        {L"<i strip.bmp x 2>", 40}, {L"<i strip.bmp  5x>", 8},
    };
    // Each tag is followed by "x", so the width of "x" is added to every expected frame width.
    const int text = Measure(L"x").cx;
    for (const auto& c : cases) {
        EXPECT_EQ(c.width + text, Measure((std::wstring(c.tag) + L"x").c_str()).cx) << c.tag;
    }
    // The resource path is reset so later tests do not look in the temporary folder.
    CWindowManagerUI::SetResourcePath(nullptr);
}
