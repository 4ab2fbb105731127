// The markup attributes every control understands.
#include <cwchar>
#include <cwctype>

#include "ui/Control.h"
#include "ui/WindowManager.h"

namespace ui {

namespace attr {

bool IsTrue(const wchar_t* value) { return value != nullptr && wcscmp(value, L"true") == 0; }

int ParseInts(const wchar_t* value, int* out, int count) {
    // Every slot is zeroed first, so null, short or empty input leaves zeros; ParseRect and
    // ParseSize depend on this because their arrays start uninitialized.
    for (int i = 0; i < count; ++i) out[i] = 0;
    if (value == nullptr) return 0;
    const wchar_t* p = value;
    int found = 0;
    // A slot whose text does not start with a number still counts: wcstol gives 0 and leaves end
    // at p, then one character is skipped. "1,,3" gives {1,0,3,0} and returns 3.
    for (int i = 0; i < count && *p != 0; ++i) {
        wchar_t* end = nullptr;
        out[i] = static_cast<int>(wcstol(p, &end, 10));
        ++found;
        p = end;
        // A number that ends the text stops the loop, so "5" returns 1 without stepping past the
        // terminator.
        if (*p == 0) break;
        ++p;  // one separator character
    }
    return found;
}

// Slots map to left, top, right, bottom: "1,2" gives {1,2,0,0}.
RECT ParseRect(const wchar_t* value) {
    int v[4];
    ParseInts(value, v, 4);
    return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(const wchar_t* value) {
    int v[2];
    ParseInts(value, v, 2);
    return SIZE{v[0], v[1]};
}

// Reads the leading integer and ignores what follows, so "12px" gives 12.
int ParseInt(const wchar_t* value) {
    if (value == nullptr) return 0;
    return static_cast<int>(wcstol(value, nullptr, 10));
}

double ParseReal(const wchar_t* p, const wchar_t** end) {
    const wchar_t* const start = p;
    while (*p == L' ' || *p == L'\t') ++p;
    const bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+') ++p;
    // The digits as one whole number and a power of ten: one final multiplication or
    // division rounds as well as the C library does for the short values markup holds.
    double mantissa = 0;
    int digits = 0;
    int power = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p, ++digits) mantissa = mantissa * 10 + (*p - L'0');
    if (*p == L'.') {
        // Each fraction digit joins the mantissa and lowers the power by one: "-.25" gives
        // mantissa 25 and power -2, so 25 / 100, then -0.25.
        for (++p; *p >= L'0' && *p <= L'9'; ++p, ++digits, --power) mantissa = mantissa * 10 + (*p - L'0');
    }
    // With no digit, as in "-" or ".", end returns to start, before any skipped blanks or sign, so
    // the caller sees nothing consumed.
    if (digits == 0) {
        if (end != nullptr) *end = start;
        return 0;
    }
    // The exponent is taken only when a digit follows its optional sign; "2e" or "2e+" stops at
    // the 'e' and reads 2.
    if (*p == L'e' || *p == L'E') {
        const wchar_t* q = p + 1;
        const bool down = *q == L'-';
        if (*q == L'-' || *q == L'+') ++q;
        if (*q >= L'0' && *q <= L'9') {
            int exponent = 0;
            // Once the exponent reaches 1000, further digits are ignored, which keeps the int from
            // overflowing on long exponents.
            for (; *q >= L'0' && *q <= L'9'; ++q) exponent = exponent < 1000 ? exponent * 10 + (*q - L'0') : exponent;
            power += down ? -exponent : exponent;
            p = q;
        }
    }
    double scale = 1;
    // Scale stops growing once it reaches 1e308, so a huge power does not keep multiplying; "1e-2"
    // gives 1 / 100 = 0.01.
    for (int i = power < 0 ? -power : power; i > 0 && scale < 1e308; --i) scale *= 10;
    const double value = power < 0 ? mantissa / scale : mantissa * scale;
    if (end != nullptr) *end = p;
    return negative ? -value : value;
}

}  // namespace attr

namespace {

// Up to four reals, each followed by one separator: "0.5,0,0.5,0" gives left and right 0.5. A slot
// with no number reads 0 and its first character is skipped as the separator.
TPercentInfo ParseFloatPercent(const wchar_t* value) {
    double v[4] = {0, 0, 0, 0};
    const wchar_t* p = value;
    for (int i = 0; i < 4 && *p != 0; ++i) {
        const wchar_t* end = nullptr;
        v[i] = attr::ParseReal(p, &end);
        p = end;
        if (*p == 0) break;
        ++p;
    }
    return TPercentInfo{v[0], v[1], v[2], v[3]};
}

}  // namespace

void CControlUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr) return;
    // A null value becomes empty text, so the branches below can call wcschr and read value[0]
    // without a check.
    if (value == nullptr) value = L"";
    // Enlarged variants are accepted and dropped while enlarge mode is off.
    if (CWindowManagerUI::IsEnlargeAttribute(name)) return;

    // The corners become the fixed position and size: "10,20,110,50" gives XY (10,20), width 100,
    // height 30.
    if (wcscmp(name, L"pos") == 0) {
        const RECT rc = attr::ParseRect(value);
        SetFixedXY(SIZE{rc.left, rc.top});
        SetFixedWidth(rc.right - rc.left);
        SetFixedHeight(rc.bottom - rc.top);
    } else if (wcscmp(name, L"padding") == 0) {
        SetPadding(attr::ParseRect(value));
    } else if (wcscmp(name, L"bkcolor") == 0 || wcscmp(name, L"bkcolor1") == 0) {
        SetBkColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"bkcolor2") == 0) {
        SetBkColor2(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"bkcolor3") == 0) {
        SetBkColor3(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"bkcolorIndex") == 0) {
        SetBkColor(CWindowManagerUI::GetColorTableEntry(attr::ParseInt(value)));
    } else if (wcscmp(name, L"bordercolor") == 0) {
        SetBorderColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"focusbordercolor") == 0) {
        SetFocusBorderColor(CWindowManagerUI::ParseColor(value));
    } else if (wcscmp(name, L"colorhsl") == 0) {
        SetColorHSL(attr::IsTrue(value));
    } else if (wcscmp(name, L"bordersize") == 0) {
        // A comma picks the four-edge form; a single number goes to the one-size overload.
        if (wcschr(value, L',') != nullptr) {
            SetBorderSize(attr::ParseRect(value));
        } else {
            SetBorderSize(attr::ParseInt(value));
        }
    } else if (wcscmp(name, L"borderstyle") == 0) {
        SetBorderStyle(attr::ParseInt(value));
    } else if (wcscmp(name, L"borderround") == 0) {
        SetBorderRound(attr::ParseSize(value));
    } else if (wcscmp(name, L"bkimage") == 0) {
        SetBkImage(value);
    } else if (wcscmp(name, L"width") == 0) {
        SetFixedWidth(attr::ParseInt(value));
    } else if (wcscmp(name, L"height") == 0) {
        SetFixedHeight(attr::ParseInt(value));
    } else if (wcscmp(name, L"minwidth") == 0) {
        SetMinWidth(attr::ParseInt(value));
    } else if (wcscmp(name, L"minheight") == 0) {
        SetMinHeight(attr::ParseInt(value));
    } else if (wcscmp(name, L"maxwidth") == 0) {
        SetMaxWidth(attr::ParseInt(value));
    } else if (wcscmp(name, L"maxheight") == 0) {
        SetMaxHeight(attr::ParseInt(value));
    } else if (wcscmp(name, L"name") == 0) {
        SetName(value);
    } else if (wcscmp(name, L"text") == 0) {
        SetText(value);
    } else if (wcscmp(name, L"tooltip") == 0) {
        SetToolTip(value);
    } else if (wcscmp(name, L"userdata") == 0) {
        SetUserData(value);
    } else if (wcscmp(name, L"tag") == 0) {
        SetTag(static_cast<UINT_PTR>(attr::ParseInt(value)));
    } else if (wcscmp(name, L"enabled") == 0) {
        SetEnabled(attr::IsTrue(value));
    } else if (wcscmp(name, L"mouse") == 0) {
        SetMouseEnabled(attr::IsTrue(value));
    } else if (wcscmp(name, L"keyboard") == 0) {
        SetKeyboardEnabled(attr::IsTrue(value));
    } else if (wcscmp(name, L"visible") == 0) {
        SetVisible(attr::IsTrue(value));
    } else if (wcscmp(name, L"float") == 0) {
        // A comma list both sets the parent-size fractions and turns floating on; otherwise the
        // value is read as true or false.
        if (wcschr(value, L',') != nullptr) {
            SetFloatPercent(ParseFloatPercent(value));
            SetFloat(true);
        } else {
            SetFloat(attr::IsTrue(value));
        }
    } else if (wcscmp(name, L"shortcut") == 0) {
        // Only the first character is kept; an empty value gives 0.
        SetShortcut(value[0]);
    } else if (wcscmp(name, L"menu") == 0) {
        SetContextMenuUsed(attr::IsTrue(value));
    } else if (wcscmp(name, L"virtualwnd") == 0) {
        SetVirtualWnd(value);
    } else {
        // Any name not matched above is stored as a custom attribute for GetCustomAttribute.
        AddCustomAttribute(name, value);
    }
}

}  // namespace ui
