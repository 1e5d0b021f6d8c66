// The server's checks of what clients send: player names, the identity of a replay's content,
// and the submission rate per address.
#include "server/ContentHash.h"
#include "server/Names.h"
#include "server/RateLimiter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The limit counts code points, not bytes: 32 three-byte characters (96 bytes) must pass, while a
// 33rd character must fail whether it takes one byte or three.
TEST(NameCheck, AcceptsPrintableUtf8UpTo32CodePointsAndRefusesTheRest) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"alice", true},
        {"<b>Bob</b> & \"co\"", true},                  // markup is text
        {"\xe6\xb5\xb7\xe3\x81\xae\xe5\xad\x90", true}, // 海の子
        {std::string(32, 'x'), true},
        {std::string(33, 'x'), false},
        {[] {
             std::string s;
             for (int i = 0; i < 32; ++i)
                 s += "\xe9\xad\x9a";
             return s;
         }(),
         true}, // 32 x 魚
        {[] {
             std::string s;
             for (int i = 0; i < 33; ++i)
                 s += "\xe9\xad\x9a";
             return s;
         }(),
         false},
        {"", false},
        {"   ", false},
        {"tab\there", false},
        {"new\nline", false},
        {"del\x7f", false},
        {"c1\xc2\x85", false}, // U+0085 NEL
        {"rtl\xe2\x80\xae"
         "evil",
         false}, // U+202E reorders the row
        {"\xff\xfe", false},
        {"\xc0\xaf", false},         // overlong '/'
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xe9\xad", false},         // cut short
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {std::string("nul\0x", 5), false},
    };
    // NameProblem returns an empty optional for an acceptable name, so the result is negated
    // before it is compared with ok.
    for (const Case& c : cases) {
        EXPECT_EQ(!Server::NameProblem(c.name).has_value(), c.ok) << "name: " << c.name;
    }
}

// Replay text is held to a looser rule than names: tab, carriage return and line feed pass here,
// though a tab or line feed in a name is refused.
TEST(NameCheck, ReplayBodiesMustBeText) {
    EXPECT_FALSE(Server::TextProblem("wadamoku-replay 1\r\n\tgame 1.0.0 # \xe9\xad\x9a\n").has_value());
    // Byte positions in the message count from zero: '#' is 0, the space 1 and the bad byte 2.
    EXPECT_EQ(Server::TextProblem("# \xff\nwadamoku-replay 1\n"), "the replay is not UTF-8 text (byte 2)");
    // The explicit length keeps the NUL in the string; built from the literal alone, it would end
    // after "ab" and hold nothing to refuse.
    EXPECT_EQ(Server::TextProblem(std::string("ab\0", 3)), "the replay holds a control character (byte 2)");
}

TEST(ContentHash, IsSha256) {
    const auto empty = Server::Sha256("");
    EXPECT_EQ(Server::Hex(empty.data(), empty.size()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const auto abc = Server::Sha256("abc");
    EXPECT_EQ(Server::Hex(abc.data(), abc.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    const auto two = Server::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    EXPECT_EQ(Server::Hex(two.data(), two.size()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(ContentHash, IgnoresCommentsBlankLinesAndSpacingButNotContent) {
    const std::string replay = "wadamoku-replay 1\ngame 1.0.0\ninput\n0 0x0\n60 0x10\nend 100\n";
    // The first variant changes only the line endings. The second adds comments, a blank line,
    // indentation, repeated spaces and a tab, and drops the final newline.
    const std::string same[] = {
        "wadamoku-replay 1\r\ngame 1.0.0\r\ninput\r\n0 0x0\r\n60 0x10\r\nend 100\r\n",
        "# posted by bob\nwadamoku-replay 1\n\n  game   1.0.0 # the version\ninput\n0\t0x0\n60 0x10\nend 100",
    };
    for (const std::string& text : same) {
        EXPECT_EQ(Server::ContentHash(text), Server::ContentHash(replay)) << text;
    }
    // One change each: a frame number moved from 60 to 61, a space that splits 0x10 into two
    // words, and a missing end line. The middle one shows that spacing may be squeezed but not
    // deleted, since deleting it would make "0x1 0" equal to "0x10".
    const std::string different[] = {
        "wadamoku-replay 1\ngame 1.0.0\ninput\n0 0x0\n61 0x10\nend 100\n",
        "wadamoku-replay 1\ngame 1.0.0\ninput\n0 0x0\n60 0x1 0\nend 100\n",
        "wadamoku-replay 1\ngame 1.0.0\ninput\n0 0x0\n60 0x10\n",
    };
    for (const std::string& text : different) {
        EXPECT_NE(Server::ContentHash(text), Server::ContentHash(replay)) << text;
    }
}

TEST(RateLimiter, AllowsAMinutesWorthAtOnceThenRefillsEvenly) {
    // Three tokens a minute, so one returns every 60 / 3 = 20 seconds. Take answers 0 when it
    // grants a request, otherwise the seconds left to wait.
    Server::RateLimiter limiter(3);
    // Each call below is given its time, so the test moves through an hour without sleeping.
    const auto t0 = Server::RateLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.Take("a", t0), 0) << i;
    }
    EXPECT_EQ(limiter.Take("a", t0), 20) << "one token comes back every 20 s";
    EXPECT_EQ(limiter.Take("b", t0), 0) << "addresses have their own buckets";
    // After 15 of the 20 seconds, 5 remain. This refusal must cost nothing, or the call at 20
    // seconds would fail too.
    EXPECT_EQ(limiter.Take("a", t0 + 15s), 5);
    EXPECT_EQ(limiter.Take("a", t0 + 20s), 0);
    EXPECT_EQ(limiter.Take("a", t0 + 20s), 20);
    // An hour at this rate would bring 180 tokens, but the bucket holds 3, so the fourth call at
    // this moment must be refused.
    EXPECT_EQ(limiter.Take("a", t0 + 1h), 0) << "a long pause refills to the minute's allowance, no more";
    EXPECT_EQ(limiter.Take("a", t0 + 1h), 0);
    EXPECT_EQ(limiter.Take("a", t0 + 1h), 0);
    EXPECT_GT(limiter.Take("a", t0 + 1h), 0);
}

TEST(RateLimiter, ZeroIsNoLimitAndTheTableOfAddressesIsBounded) {
    Server::RateLimiter unlimited(0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(unlimited.Take("a"), 0);
    }
    // One token a minute, with room to remember two addresses.
    Server::RateLimiter limiter(1, 2);
    const auto t0 = Server::RateLimiter::Clock::time_point{} + 1h;
    EXPECT_EQ(limiter.Take("a", t0), 0);
    EXPECT_EQ(limiter.Take("b", t0), 0);
    // "c" has never asked before, yet it is refused because "a" and "b" have both spent their
    // token and fill the table.
    EXPECT_EQ(limiter.Take("c", t0), 1) << "every remembered bucket is in use";
    // By now "a" and "b" have their token back. A full bucket is no different from a new one, so
    // dropping it gives no address extra requests.
    EXPECT_EQ(limiter.Take("c", t0 + 60s), 0) << "refilled buckets are forgotten to make room";
    EXPECT_GT(limiter.Take("c", t0 + 60s), 0);
}

} // namespace
