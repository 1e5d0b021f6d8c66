// The server's checks of what clients send: player names, the identity of a replay's content,
// and the submission rate per address.
#include "server/ContentHash.h"
#include "server/Names.h"
#include "server/RateLimiter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// `base` followed by `count` different combining marks from U+0300 on (none of which composes
// with an "x").
std::string WithMarks(std::string base, int count) {
    for (int i = 0; i < count; ++i) {
        const int c = 0x300 + i;
        base += static_cast<char>(0xC0 | c >> 6);
        base += static_cast<char>(0x80 | (c & 0x3F));
    }
    return base;
}

TEST(NameCheck, PassesNamesPlayersWriteAndSaysWhyOthersAreRefused) {
    struct Case {
        std::string name;
        std::string problem; // a part of the reason given, or "" for a name that passes
    };
    const Case cases[] = {
        {"alice", ""},
        {"<b>Bob</b> & \"co\"", ""}, // markup is text
        {"海の子", ""},
        {"太郎 Taro", ""}, // Latin beside Han
        {"Ünïcødé Fisher", ""},
        {"José", ""},
        {"Zoë", ""},
        {"김민수", ""},
        {"Иван", ""},
        {"Σοφία", ""},
        {"محمد", ""},
        {"O'Brien", ""},
        {"😀 fish", ""}, // a symbol beside a letter
        {"✓", ""},      // a symbol alone
        // A skin tone, a flag, a keycap (a digit and two marks), a family joined by U+200D.
        {"👍🏽 🇯🇵 1️⃣ 👨‍👩‍👧", ""},
        {"a\u200Bb", ""}, // the invisible character is no name, but may sit inside one
        {std::string(32, 'x'), ""},
        {Repeat("魚", 32), ""},
        {Repeat("a", 31) + "e\u0301", ""}, // 33 code points as sent, 32 in NFC
        {WithMarks("x", 3), ""},
        {"e\u0301\u0302\u0304\u0306", ""}, // 4 marks as sent, 3 once the first is part of the é

        {"", "the name is empty"},
        {std::string(33, 'x'), "longer than 32 characters"},
        {Repeat("魚", 33), "longer than 32 characters"},

        // Nothing to see once default-ignorable characters, white space and U+2800 are dropped.
        {"   ", "shows no letter, number or symbol"},
        {"\u200B", "shows no letter, number or symbol"}, // zero width space
        {"\u3164", "shows no letter, number or symbol"}, // the Hangul filler, a letter by category
        {"\u00A0", "shows no letter, number or symbol"}, // no-break space
        {"\u2800", "shows no letter, number or symbol"}, // the blank Braille pattern, a symbol by category
        {"\u3000\u200D\u00AD\uFFA0", "shows no letter, number or symbol"},
        {"...", "shows no letter, number or symbol"},

        {WithMarks("x", 4), "more than 3 combining marks on one letter"},
        {WithMarks("x", 31), "more than 3 combining marks on one letter"},

        // ICU's spoof checker.
        {"T\u0430ro", "mixes scripts"}, // a Cyrillic а in a Latin name
        {"Ivan Иван", "mixes scripts"},
        {"\u0394x", "mixes scripts"}, // Greek with Latin
        {"e\u0301\u0301", "repeats a combining mark"},
        {"1\u0662", "mixes digits"}, // an ASCII and an Arabic-Indic digit
        {"i\u0307", "dot above a letter that already has one"},

        {"tab\there", "control character (U+0009)"},
        {"new\nline", "control character (U+000A)"},
        {std::string("nul\0x", 5), "control character (U+0000)"},
        {"del\x7f", "control character (U+007F)"},
        {"c1\u0085", "control character (U+0085)"},      // NEL
        {"rtl\u202Eevil", "control character (U+202E)"}, // reorders the row
        {"\u2066isolated", "control character (U+2066)"},
        {"line\u2028break", "control character (U+2028)"},
        {"bom\uFEFF", "control character (U+FEFF)"},

        {"\xff\xfe", "not UTF-8"},
        {"\xc0\xaf", "not UTF-8"},         // overlong '/'
        {"\xed\xa0\x80", "not UTF-8"},     // a surrogate
        {"\xe9\xad", "not UTF-8"},         // cut short
        {"\xf4\x90\x80\x80", "not UTF-8"}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        const auto problem = Server::NameProblem(c.name);
        if (c.problem.empty()) {
            EXPECT_FALSE(problem.has_value()) << "name: " << c.name << ": " << *problem;
        } else {
            ASSERT_TRUE(problem.has_value()) << "name: " << c.name;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << "name: " << c.name << ": " << *problem;
            EXPECT_EQ(problem->find_first_of(".\n"), std::string::npos) << "one sentence: " << *problem;
        }
    }
}

TEST(NameCheck, StoresTheComposedFormAndKeysLookAlikesTogether) {
    EXPECT_EQ(Server::NormalName("Zoe\u0308"), "Zoë");
    EXPECT_EQ(Server::NormalName("Zoë"), "Zoë");
    EXPECT_EQ(Server::NormalName("\u212B"), "\u00C5"); // the angstrom sign is the letter Å
    EXPECT_EQ(Server::NormalName("<b>x</b> "), "<b>x</b> ");

    const std::vector<std::vector<std::string>> same = {
        {"Taro", "TARO", "taro", "T\u0430ro", "Taro ", "  Ta\u200Bro", "\u0422\u0430r\u043E"},
        {"Papa", "\u0420\u0430\u0440\u0430"}, // all Cyrillic: the spoof checker passes it
        {"Zoë", "Zoe\u0308", "ZOË"},
        {"Al", "AI", "al"}, // a capital I passes for an l
        {"Mo", "rno"},
        {"太郎 Taro", "太郎\u3000Taro", "太郎 \u00A0 taro"},
    };
    for (const auto& group : same) {
        for (const std::string& name : group) {
            EXPECT_EQ(Server::NameSkeleton(name), Server::NameSkeleton(group[0])) << name << " and " << group[0];
        }
    }
    const std::pair<std::string, std::string> different[] = {
        {"Taro", "Tara"}, {"Taro", "Ta ro"}, {"太郎", "Taro"}, {"Zoë", "Zoe"}, {"alice", "alice2"}};
    for (const auto& [a, b] : different) {
        EXPECT_NE(Server::NameSkeleton(a), Server::NameSkeleton(b)) << a << " and " << b;
    }

    const std::string version = Server::NameSkeletonVersion();
    EXPECT_TRUE(!version.empty() && std::isdigit(static_cast<unsigned char>(version[0])) &&
                version.find('.') != std::string::npos)
        << version;
}

TEST(NameCheck, ReplayBodiesMustBeText) {
    EXPECT_FALSE(Server::TextProblem("wadamoku-replay 1\r\n\tgame 1.0.0 # 魚 😀\n").has_value());
    EXPECT_EQ(Server::TextProblem("# \xff\nwadamoku-replay 1\n"), "the replay is not UTF-8 text (byte 2)");
    EXPECT_EQ(Server::TextProblem("# \xed\xa0\x80"), "the replay is not UTF-8 text (byte 2)"); // a surrogate
    EXPECT_EQ(Server::TextProblem("# 魚\xe9\xad"), "the replay is not UTF-8 text (byte 5)");   // cut at the end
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
    const auto million = Server::Sha256(std::string(1000000, 'a'));
    EXPECT_EQ(Server::Hex(million.data(), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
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
