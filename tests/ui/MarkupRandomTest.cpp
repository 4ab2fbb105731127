// A bounded, reproducible stream of broken markup through the reader and the
// builder: whatever comes in, nothing crashes and failures carry a message.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/DialogBuilder.h"
#include "ui/Markup.h"
#include "ui/WindowManager.h"

using namespace ui;

namespace {

// Feeds a fixed-seed stream of broken markup to `CMarkupDoc` and `CDialogBuilder`, so any crash
// happens again on every run. The first test joins random tokens and random UTF-16 units; a failed
// parse must carry a message, and the same text behind `<Window>` goes through the builder and a
// layout. The second test loads random bytes in each of the three encodings. `Walk` reads every
// name and attribute of a parsed tree, down to depth 64.
constexpr int kIterations = 4000;

const wchar_t* const kTokens[] = {
    L"<",        L">",       L"/",        L"</",        L"/>",      L"=",          L"\"",      L"'",
    L" ",        L"\n",      L"&amp;",    L"&lt;",      L"&quot;",  L"&apos;",     L"&",       L"&#",
    L"<!--",     L"-->",     L"<?xml",    L"?>",        L"Window",  L"Control",    L"HBox",    L"TabLayout",
    L"ZIzo",     L"Button",  L"Font",     L"Default",   L"Image",   L"name",       L"value",   L"width",
    L"height",   L"float",   L"pos",      L"selectedid", L"cover",  L"vscrollbar", L"true",    L"0.5,0,0.5,0",
    L"-1",       L"1,2,3,4", L"id",       L"Include",   L"count",   L"source",     L"x",       L":",
};

std::wstring RandomMarkup(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(0, 120);
    // There are 48 tokens. The upper bound adds 4 more outcomes, so 4 of every 52 picks become a
    // random unit instead of a token.
    std::uniform_int_distribution<int> token(0, static_cast<int>(sizeof(kTokens) / sizeof(kTokens[0])) + 3);
    // Units start at 1, so no zero can end the string early when it is passed as `c_str()`.
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    std::wstring text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        const int t = token(rng);
        if (t < static_cast<int>(sizeof(kTokens) / sizeof(kTokens[0]))) {
            text += kTokens[t];
        } else {
            text += static_cast<wchar_t>(unit(rng));
        }
    }
    return text;
}

// Reads every part of a parsed document the way the builder does.
size_t Walk(const CMarkupElement& element, int depth) {
    size_t seen = 0;
    for (CMarkupElement node = element; node.IsValid(); node = node.GetSibling()) {
        seen += wcslen(node.GetName());
        for (int i = 0; i < node.GetAttributeCount(); ++i) {
            seen += wcslen(node.GetAttributeName(i)) + wcslen(node.GetAttributeValue(i));
        }
        // Capping the depth at 64 keeps the recursion bounded on deeply nested input.
        if (depth < 64) seen += Walk(node.GetChild(), depth + 1);
    }
    return seen;
}

TEST(MarkupRandomInput, NeverCrashesTheReaderOrTheBuilder) {
    std::mt19937 rng(20261212u);
    int parsed = 0;
    for (int i = 0; i < kIterations; ++i) {
        const std::wstring text = RandomMarkup(rng);
        CMarkupDoc doc;
        if (doc.Load(text.c_str())) {
            ++parsed;
            Walk(doc.GetRoot(), 0);
        } else {
            // A failed load must still explain itself: the message is not empty. The iteration
            // index is printed so the case can be found again.
            ASSERT_NE(L'\0', doc.GetLastErrorMessage()[0]) << i;
        }

        // The builder only sees text that starts like markup.
        const std::wstring markup = L"<Window>" + text;
        CWindowManagerUI manager;
        CDialogBuilder builder;
        CControlUI* root = builder.Create(markup.c_str(), nullptr, nullptr, &manager);
        if (root != nullptr) {
            manager.AttachDialog(root);
            // Laying out the built tree also exercises the sizes and positions read from the
            // random attributes.
            root->SetPos(RECT{0, 0, 300, 200});
        }
    }
    // The stream is meant to reach both outcomes.
    EXPECT_GT(parsed, 0);
    // A run where every text parsed would mean the stream had stopped reaching the failure paths.
    EXPECT_LT(parsed, kIterations);
}

TEST(MarkupRandomInput, NeverCrashesOnRandomBytesInAnyEncoding) {
    std::mt19937 rng(7u);
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < kIterations; ++i) {
        std::vector<BYTE> bytes(static_cast<size_t>(length(rng)));
        for (BYTE& b : bytes) b = static_cast<BYTE>(byte(rng));
        // Every third buffer starts with '<', so the bytes get past the reader's first character
        // more often.
        if (!bytes.empty() && i % 3 == 0) bytes[0] = '<';
        if (bytes.size() > 2 && i % 5 == 1) {
            // FF FE is the UTF-16 little-endian byte order mark. Every fifth buffer, when longer
            // than two bytes, starts with it.
            bytes[0] = 0xFF;
            bytes[1] = 0xFE;
        }
        // Each buffer is tried as UTF-8, UTF-16 and ANSI, and every load that succeeds is walked
        // in full.
        for (int encoding : {CMarkupDoc::kUtf8, CMarkupDoc::kUnicode, CMarkupDoc::kAnsi}) {
            CMarkupDoc doc;
            if (doc.LoadFromMem(bytes.data(), static_cast<DWORD>(bytes.size()), encoding)) Walk(doc.GetRoot(), 0);
        }
    }
}

}  // namespace
