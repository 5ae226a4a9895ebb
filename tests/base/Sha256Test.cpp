// SHA-256 against the published test vectors, fed whole and in awkward pieces.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/Sha256.h"

namespace ktr {
namespace {

// A message and its expected digest as lower-case hex.
struct Vector {
    std::string message;
    const char *digest;
};

const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "q"
     "rsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // The length fits after 55 bytes; 56 need a second block; 64 fill one exactly.
    {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
    {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
};

// Each message is hashed whole and again in pieces; every digest must match, so how bytes are
// split across Add calls cannot change the result.
TEST(Sha256, KnownVectorsWholeAndInPieces) {
    for (const auto &v : kVectors) {
        Sha256 whole;
        whole.Add(v.message);
        const std::string digest = whole.HexDigest();
        EXPECT_EQ(digest, v.digest) << v.message.substr(0, 20);
        // Piece sizes around the 64-byte block: 63 leaves a byte over, 65 crosses into the next
        // block, 1 and 3 fill it slowly.
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Sha256 pieces;
            // The last piece may be short: 55 bytes in threes give 18 pieces and a final single
            // byte; the empty message gets no Add at all.
            for (std::size_t at = 0; at < v.message.size(); at += piece)
                pieces.Add(std::string_view(v.message).substr(at, piece));
            EXPECT_EQ(pieces.HexDigest(), digest) << "pieces of " << piece;
        }
    }
}

TEST(Sha256, AFileIsReadToItsEnd) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("sha256-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "abc.bin";
    // 200003 bytes; the expected digest comes from the same bytes added in one piece.
    std::ofstream(file, std::ios::binary) << std::string(200000, 'a') << "abc";
    Sha256 expected;
    expected.Add(std::string(200000, 'a') + "abc");
    EXPECT_EQ(FileSha256(file), expected.HexDigest());
    // A missing file gives no digest at all, not the empty message's.
    EXPECT_EQ(FileSha256(dir / "missing"), std::nullopt);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ktr
