// Every image the markup files (and the windows' code) name is in the archive,
// decodes, and is large enough for the cells and corners the markup cuts from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SkinArchiveFixture.h"
#include "platform/XmlDocument.h"
#include "support/FileBytes.h"
#include "ui/ImageScaling.h"
#include "ui/ResourceTypes.h"
#include "ui/WindowManager.h"

using testing_support::narrow;
using testing_support::widen;

namespace {

struct ImageUse {
    std::wstring where;  // markup file and attribute, for messages
    std::wstring value;  // the image attribute string
};

bool isImageAttribute(std::wstring name) {
    std::transform(name.begin(), name.end(), name.begin(), ::towlower);
    return name.size() >= 5 && name.compare(name.size() - 5, 5, L"image") == 0;
}

// name="value" items of a default attribute list.
std::map<std::wstring, std::wstring> attributeList(const std::wstring& list) {
    std::map<std::wstring, std::wstring> items;
    size_t pos = 0;
    while (pos < list.size()) {
        const size_t eq = list.find(L"=\"", pos);
        if (eq == std::wstring::npos) break;
        const size_t close = list.find(L'"', eq + 2);
        if (close == std::wstring::npos) break;
        items[list.substr(pos, eq - pos)] = list.substr(eq + 2, close - eq - 2);
        pos = close + 2;  // the closing quote and the one space between items
    }
    return items;
}

void collect(const XmlElement& e, const std::wstring& file, std::vector<ImageUse>& out) {
    for (const auto& [name, value] : e.attributes())
        if (isImageAttribute(name) && !value.empty()) out.push_back({file + L" " + e.tagName() + L"." + name, value});
    if (e.tagName() == L"Default")
        for (const auto& [name, value] : attributeList(e.attribute(L"value")))
            if (isImageAttribute(name)) out.push_back({file + L" Default " + e.attribute(L"name") + L"." + name, value});
    for (int i = 0; i < e.childCount(); ++i) collect(*e.child(i), file, out);
}

std::vector<ImageUse> imagesNamedBySkin() {
    std::vector<ImageUse> uses;
    for (const auto& file : skin_test::markupFiles()) {
        XmlDocument doc;
        EXPECT_TRUE(doc.loadFromString(widen(skin_test::skinFile(file)))) << narrow(file);
        if (doc.root()) collect(*doc.root(), file, uses);
    }
    // Named by the windows' code rather than by markup.
    uses.push_back({L"message box icon", L"common/msg_noice48.png"});
    uses.push_back({L"message box icon", L"common/msg_ok48.png"});
    for (int i = 1; i <= 12; ++i) uses.push_back({L"32-bit notice frame", L"loading\\" + std::to_wstring(i) + L".png"});
    return uses;
}

struct ImageDeleter {
    void operator()(ui::TImageInfo* image) const { ui::FreeImageInfo(image); }
};
using Image = std::unique_ptr<ui::TImageInfo, ImageDeleter>;

Image decode(const std::wstring& file) {
    skin_test::loadShippedSkin();
    return Image(ui::CWindowManagerUI::LoadImage(file.c_str(), nullptr, 0));
}

BYTE alphaAt(const ui::TImageInfo& image, int x, int y) { return image.pBits[(y * image.nX + x) * 4 + 3]; }

}  // namespace

TEST(SkinImages, EveryNamedImageDecodesAndFitsItsCells) {
    const auto uses = imagesNamedBySkin();
    ASSERT_GT(uses.size(), 40u);
    for (const auto& use : uses) {
        const skin_test::ImageRef ref = skin_test::parseImageString(use.value);
        SCOPED_TRACE(narrow(use.where + L": " + use.value));
        const Image image = decode(ref.file);
        ASSERT_TRUE(image) << "missing or undecodable";
        int src[4] = {0, 0, image->nX, image->nY};
        if (ref.hasSource) std::copy(ref.source, ref.source + 4, src);
        EXPECT_LE(src[2], image->nX) << "source cut past the right edge";
        EXPECT_LE(src[3], image->nY) << "source cut past the bottom";
        EXPECT_LT(src[0], src[2]);
        EXPECT_LT(src[1], src[3]);
        EXPECT_LE(ref.corner[0] + ref.corner[2], src[2] - src[0]) << "corners wider than the cell";
        EXPECT_LE(ref.corner[1] + ref.corner[3], src[3] - src[1]) << "corners taller than the cell";
    }
}

// The layered images are the windows' alpha: an opaque body inside a transparent edge.
TEST(SkinImages, WindowMasksHaveOpaqueBodyAndClearEdge) {
    struct Mask { const wchar_t* file; int bodyX, bodyY; };
    for (const Mask& m : {Mask{L"root_back.png", 320, 200}, Mask{L"common\\shadow_bottom.png", 36, 36}}) {
        const Image image = decode(m.file);
        ASSERT_TRUE(image) << narrow(m.file);
        EXPECT_EQ(alphaAt(*image, m.bodyX, m.bodyY), 255) << narrow(m.file);
        EXPECT_LT(alphaAt(*image, 0, 0), 8) << narrow(m.file);
        EXPECT_LT(alphaAt(*image, image->nX - 1, image->nY - 1), 8) << narrow(m.file);
    }
    // The dialog mask is stretched with corner 26,22,26,30: its middle cell is inside the body.
    const Image dialog = decode(L"common/shadow_bottom.png");
    ASSERT_TRUE(dialog);
    for (int y = 22; y < dialog->nY - 30; ++y)
        for (int x = 26; x < dialog->nX - 26; ++x) ASSERT_EQ(alphaAt(*dialog, x, y), 255) << x << "," << y;
}

// Frame n of the loading animation differs from frame n + 1, so the icon turns.
TEST(SkinImages, LoadingFramesDiffer) {
    for (int i = 1; i <= 12; ++i) {
        const std::string a = skin_test::skinFile(L"loading/" + std::to_wstring(i) + L".png");
        const std::string b = skin_test::skinFile(L"loading/" + std::to_wstring(i % 12 + 1) + L".png");
        ASSERT_FALSE(a.empty());
        EXPECT_NE(a, b) << "frames " << i << " and " << i % 12 + 1;
    }
}

// Every image but the default background also ships drawn at twice its size, under the
// variant name the toolkit looks for at scales above 100 %.
TEST(SkinImages, EveryNamedImageHasATwiceAsLargeVariant) {
    for (const auto& use : imagesNamedBySkin()) {
        std::wstring file = skin_test::parseImageString(use.value).file;
        std::replace(file.begin(), file.end(), L'\\', L'/');
        if (file == L"bg.png") continue;  // left to interpolation: see cmake/SkinImages.cmake
        SCOPED_TRACE(narrow(use.where + L": " + file));
        const Image plain = decode(file);
        const Image twice = decode(ui::ImageVariantName(file.c_str(), 200).GetData());
        ASSERT_TRUE(plain && twice);
        EXPECT_EQ(twice->nX, plain->nX * 2);
        EXPECT_EQ(twice->nY, plain->nY * 2);
    }
}
