// The file checksum against the standard's examples and sha256sum, across block boundaries.
#include "framework/runtime/Sha256.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

namespace {

TEST(Sha256, MatchesTheStandardsExamplesAndSha256sum) {
    TempDir temp;
    const std::string file = temp.File("file");
    const struct {
        std::string bytes;
        const char* sum;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block's end.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // More than one read of the file.
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        WriteFile(file, c.bytes);
        std::string sum = "stale";
        EXPECT_TRUE(Sha256OfFile(file, sum)) << c.bytes.size();
        EXPECT_EQ(sum, c.sum) << c.bytes.size() << " bytes";
    }
    std::string sum = "stale";
    EXPECT_FALSE(Sha256OfFile(temp.File("missing"), sum));
    EXPECT_EQ(sum, "");
}

} // namespace
