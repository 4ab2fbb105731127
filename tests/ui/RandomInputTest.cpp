// Broken input never crashes the 7z reader or the string-table reader: bounded loops
// of random damage (fixed seed) over valid inputs and over pure noise.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <random>
#include <string>

#include "ResourceFixtures.h"
#include "ui/SevenZipUnpacker.h"
#include "ui/StringTable.h"

namespace {

// Returns the input with one of four kinds of damage picked by rng; empty input comes back
// unchanged because every kind needs a position in it.
std::string damage(std::string bytes, std::mt19937& rng, size_t hotTail) {
    if (bytes.empty()) return bytes;
    const int kind = static_cast<int>(rng() % 4);
    auto randomPos = [&](bool tail) {
        // A tail position lies in the last hotTail bytes: for 1000 bytes and hotTail 600 it is 999
        // - rng()%600, so 400 to 999. Inputs no longer than hotTail fall back to any position.
        if (tail && bytes.size() > hotTail) return bytes.size() - 1 - rng() % hotTail;
        return static_cast<size_t>(rng() % bytes.size());
    };
    switch (kind) {
        case 0:  // a few flipped bytes, often in the trailing header
            // XOR with a value from 1 to 255 always changes the chosen byte; about half the
            // positions come from the tail.
            for (int i = 1 + static_cast<int>(rng() % 8); i > 0; --i) bytes[randomPos(rng() % 2 == 0)] ^= char(1 + rng() % 255);
            break;
        case 1:  // cut short
            // The new size is below the old one, possibly zero.
            bytes.resize(rng() % bytes.size());
            break;
        case 2: {  // a run overwritten with one value (0, FF or random)
            const size_t at = randomPos(rng() % 2 == 0);
            // The run is cut to the bytes left after at, so memset stays inside the string.
            const size_t len = std::min<size_t>(1 + rng() % 64, bytes.size() - at);
            const char values[] = {'\0', '\xFF', char(rng())};
            memset(&bytes[at], values[rng() % 3], len);
            break;
        }
        default: {  // bytes inserted
            const size_t at = randomPos(false);
            std::string noise(1 + rng() % 16, '\0');
            for (char& ch : noise) ch = char(rng());
            bytes.insert(at, noise);
            break;
        }
    }
    return bytes;
}

}  // namespace

// Each of the five fixtures is damaged 300 times. Every result must be 0 or an error code from
// 1000 to 1014, and the sizes passed to the callback must total at most 4 MiB (4u << 20).
TEST(RandomInput, SevenZipReaderSurvivesDamagedArchives) {
    std::mt19937 rng(4242);
    const std::string sources[] = {ui_test::readFixture(L"solid-lzma2.7z"), ui_test::readFixture(L"split-lzma2.7z"),
                                   ui_test::readFixture(L"copy.7z"), ui_test::readFixture(L"bcj-lzma2.7z"),
                                   ui_test::readFixture(L"lzma.7z")};
    int failures = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::string& source = sources[i % 5];
        ASSERT_FALSE(source.empty());
        const std::string input = damage(source, rng, 600);
        size_t bytes = 0;
        const int result = ui::UnpackSevenZip(input.data(), input.size(), [&](const wchar_t* path, const BYTE*,
                                                                             size_t size) {
            EXPECT_NE(path, nullptr);
            bytes += size;
        });
        EXPECT_TRUE(result == 0 || (result >= 1000 && result <= 1014)) << result;
        EXPECT_LE(bytes, 4u << 20);
        if (result != 0) ++failures;
    }
    EXPECT_GT(failures, 500);  // the damage reached the reader
    for (int i = 0; i < 300; ++i) {  // noise behind a valid signature
        std::string noise(32 + rng() % 2000, '\0');
        for (char& ch : noise) ch = char(rng());
        // The first eight bytes are overwritten with a valid archive start so the reader goes on
        // into the random rest; every such input must still fail.
        memcpy(&noise[0], "7z\xBC\xAF\x27\x1C\x00\x04", 8);
        const int result = ui::UnpackSevenZip(noise.data(), noise.size(), [](const wchar_t*, const BYTE*, size_t) {});
        EXPECT_NE(result, 0);
    }
}

TEST(RandomInput, StringTableReaderSurvivesDamagedTables) {
    std::mt19937 rng(777);
    // A header row of language codes, one row per key with a zh_CN and an en_US value, and one
    // 600-character value.
    const std::string valid =
        "Code\tlanguage_code\tzh_CN\ten_US\r\nLanguage\tlanguage_name\t\xE7\xAE\x80\tEnglish\r\n"
        "Label\tsure\t\xE7\xA1\xAE\tSure\r\nLabel\tcancel\t\xE5\x8F\x96\tCancel\r\n" +
        std::string("Label\tlong\t") + std::string(600, 'x') + "\tL\r\n";
    // The explicit length 12 keeps the NUL and the bytes after it, where a plain literal would
    // end.
    const std::string alphabet("\t\r\n\0\xFF\xE7\xAE\x80 a_@", 12);
    for (int i = 0; i < 3000; ++i) {
        std::string input = damage(valid, rng, 40);
        if (i % 3 == 0) {  // bytes the splitter cares about
            for (int k = 0; k < 6; ++k) input[rng() % input.size()] = alphabet[rng() % alphabet.size()];
        }
        ui::StringTable table;
        // Odd iterations ask for the en_US column and even ones for zh_CN.
        const bool loaded = table.LoadFromMemory(input.data(), input.size(), i % 2 ? L"en_US" : L"zh_CN");
        // A failed load must leave the table empty, and no load may yield more than 8 entries.
        if (!loaded) {
            EXPECT_EQ(table.GetSize(), 0u);
        }
        EXPECT_LE(table.GetSize(), 8u);
    }
    for (int i = 0; i < 500; ++i) {
        // Noise of up to 3999 alphabet bytes, possibly empty; only a crash-free return is checked.
        std::string noise(rng() % 4000, '\0');
        for (char& ch : noise) ch = alphabet[rng() % alphabet.size()];
        ui::StringTable table;
        (void)table.LoadFromMemory(noise.data(), noise.size(), L"zh_CN");
    }
}
