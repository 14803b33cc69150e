// The crypto library's hashes against the published "abc" digests.
#include <Library/BaseCryptLib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each byte becomes exactly two lowercase digits, so 0x0a gives "0a" with its leading zero kept
// and the result can be compared with the digest literals. The three chars of buf hold the two
// digits and the terminator.
std::string Hex(const std::vector<UINT8> &bytes) {
    std::string out;
    char buf[3];
    for (UINT8 b : bytes) {
        std::snprintf(buf, sizeof(buf), "%02x", b);
        out += buf;
    }
    return out;
}

struct HashCase {
    const char *name;
    // EFIAPI belongs to the pointer type because the firmware calling convention can differ from
    // the host compiler's default. The arguments are data, byte count and output.
    BOOLEAN(EFIAPI *fn)(const VOID *, UINTN, UINT8 *);
    std::size_t size;
    const char *abc;
};

class HashAllTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(HashAllTest, AbcDigestAndRefusedArguments) {
    const HashCase &c = GetParam();
    // One byte more than the digest, filled with 0xEE. A hash that writes past c.size changes that
    // last byte.
    std::vector<UINT8> digest(c.size + 1, 0xEE);
    ASSERT_TRUE(c.fn("abc", 3, digest.data()));
    EXPECT_EQ(digest.back(), 0xEE);
    // The guard byte goes before the comparison, so Hex covers just the c.size digest bytes.
    digest.pop_back();
    EXPECT_EQ(Hex(digest), c.abc);
    // Null data is fine for an empty message, but a null pointer with a length of 1 is refused,
    // and so is a null output.
    EXPECT_TRUE(c.fn(nullptr, 0, digest.data()));
    EXPECT_FALSE(c.fn(nullptr, 1, digest.data()));
    EXPECT_FALSE(c.fn("abc", 3, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Algorithms, HashAllTest,
    ::testing::Values(
        HashCase{"Sha1", Sha1HashAll, SHA1_DIGEST_SIZE, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        HashCase{"Sha256", Sha256HashAll, SHA256_DIGEST_SIZE,
                 "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        HashCase{"Sha384", Sha384HashAll, SHA384_DIGEST_SIZE,
                 "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c"
                 "825a7"},
        HashCase{
            "Sha512", Sha512HashAll, SHA512_DIGEST_SIZE,
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
            "454d4423643ce80e2a9ac94fa54ca49f"},
        HashCase{"Sm3", Sm3HashAll, SM3_256_DIGEST_SIZE,
                 "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(Sha256StepsTest, PiecesGiveTheOneShotDigestAndFinalEndsTheContext) {
    std::vector<UINT8> context(Sha256GetContextSize());
    ASSERT_TRUE(Sha256Init(context.data()));
    ASSERT_TRUE(Sha256Update(context.data(), "a", 1));
    // An empty piece between "a" and "bc" must leave the running state alone, or the digest below
    // would differ from the one-shot digest of "abc".
    ASSERT_TRUE(Sha256Update(context.data(), nullptr, 0));
    ASSERT_TRUE(Sha256Update(context.data(), "bc", 2));
    std::vector<UINT8> digest(SHA256_DIGEST_SIZE);
    ASSERT_TRUE(Sha256Final(context.data(), digest.data()));
    EXPECT_EQ(Hex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The context is spent until the next Init.
    EXPECT_FALSE(Sha256Update(context.data(), "a", 1));
    EXPECT_FALSE(Sha256Final(context.data(), digest.data()));
    EXPECT_FALSE(Sha256Init(nullptr));
    ASSERT_TRUE(Sha256Init(context.data()));
    // The two refused calls must not disturb or end the fresh context. The Final after them still
    // succeeds and gives the digest of the empty message.
    EXPECT_FALSE(Sha256Update(context.data(), nullptr, 1));
    EXPECT_FALSE(Sha256Final(context.data(), nullptr));
    ASSERT_TRUE(Sha256Final(context.data(), digest.data()));
    EXPECT_EQ(Hex(digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(X509SubjectTest, RefusesWhatIsNoCertificate) {
    const UINT8 junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    UINTN size = 0;
    // A null buffer with size 0 is the usual way to ask for the length needed. Size staying 0
    // shows that the input itself was refused, not that the buffer was too small.
    EXPECT_FALSE(X509GetSubjectName(junk, sizeof(junk), nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(X509GetSubjectName(nullptr, 10, nullptr, &size));
    EXPECT_FALSE(X509GetSubjectName(junk, sizeof(junk), nullptr, nullptr));
}

}  // namespace
