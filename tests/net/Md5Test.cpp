/*
 * Checks `utility::Md5` against the well-known MD5 test vectors through its one-shot `hex`. It
 * also checks that feeding the same data in pieces through `update` and `finish` gives the same
 * digest as hashing it whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/Md5.h"

namespace {

TEST(Md5, MatchesTheReferenceSuite) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(utility::Md5::hex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Md5, PiecewiseUpdatesAcrossBlockBordersGiveTheSameDigest) {
    std::string data;
    // Multiplying by 7 and truncating to `char` gives a varied byte pattern across all 256 values.
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 7));
    // The piece sizes sit on both sides of the 64-byte block and of 56 bytes, where the length
    // field must still fit in the last block.
    for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 333u}) {
        utility::Md5 md5;
        // The last piece is cut down by `std::min`, so sizes that do not divide 1000 end with a
        // short update.
        for (std::size_t at = 0; at < data.size(); at += piece) md5.update(data.data() + at, std::min(piece, data.size() - at));
        std::uint8_t digest[16];
        md5.finish(digest);
        char hex[33] = {};
        // The raw digest is formatted as lower-case hex so it can be compared with `hex()`
        // directly.
        for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
        EXPECT_EQ(hex, utility::Md5::hex(data)) << piece;
    }
}

}  // namespace
