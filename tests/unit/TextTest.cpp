// The number rule shared by the readers of the game's files and options (and the leaderboard
// server's): the whole word, in range, one spelling per form.
#include "replay/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using Framework::NumberForm;
using Framework::ParseNumber;
using Framework::ParseNumberIn;

constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

TEST(NumberWords, TheWholeWordInRangeOrNothing) {
    const struct {
        const char* word;
        std::int64_t least;
        std::int64_t most;
        NumberForm form;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0, 3, NumberForm::DecimalOrHex, 0},
        {"3", 0, 3, NumberForm::DecimalOrHex, 3},
        {"4", 0, 3, NumberForm::DecimalOrHex, std::nullopt},
        {"-1", 0, 3, NumberForm::DecimalOrHex, std::nullopt},
        // No minus sign where the range has no number below 0, not even on a zero.
        {"-0", 0, 3, NumberForm::DecimalOrHex, std::nullopt},
        {"-0", -5, 5, NumberForm::DecimalOrHex, 0},
        {"-5", -5, 5, NumberForm::DecimalOrHex, -5},
        {"-6", -5, 5, NumberForm::DecimalOrHex, std::nullopt},
        {"007", 0, 10, NumberForm::DecimalOrHex, 7},
        {"0x3FFF", 0, 0x3FFF, NumberForm::DecimalOrHex, 0x3FFF},
        {"0X3fff", 0, 0x3FFF, NumberForm::DecimalOrHex, 0x3FFF},
        {"0x4000", 0, 0x3FFF, NumberForm::DecimalOrHex, std::nullopt},
        // Hex is never signed, whatever the range.
        {"0x-5", -10, 10, NumberForm::DecimalOrHex, std::nullopt},
        {"-0x5", -10, 10, NumberForm::DecimalOrHex, std::nullopt},
        {"0x", 0, 10, NumberForm::DecimalOrHex, std::nullopt},
        {"0x10", 0, 100, NumberForm::Decimal, std::nullopt},
        {"10", 0, 100, NumberForm::Decimal, 10},
        {"", 0, 10, NumberForm::DecimalOrHex, std::nullopt},
        {"+1", 0, 10, NumberForm::DecimalOrHex, std::nullopt},
        {" 1", 0, 10, NumberForm::DecimalOrHex, std::nullopt},
        {"1 ", 0, 10, NumberForm::DecimalOrHex, std::nullopt},
        {"12abc", 0, 100, NumberForm::DecimalOrHex, std::nullopt},
        {"9223372036854775807", 1, Int64Max, NumberForm::Decimal, Int64Max},
        {"9223372036854775808", 1, Int64Max, NumberForm::Decimal, std::nullopt},
        {"-9223372036854775808", Int64Min, Int64Max, NumberForm::Decimal, Int64Min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\" in " + std::to_string(c.least) + ".." + std::to_string(c.most));
        EXPECT_EQ(ParseNumberIn<std::int64_t>(c.word, c.least, c.most, c.form), c.expected);
    }
}

// The type bounds the number as well as the range: a word past the type's end is refused, not
// wrapped.
TEST(NumberWords, TheTypeBoundsTheNumber) {
    EXPECT_EQ(ParseNumber<std::int32_t>("2147483647"), 2147483647);
    EXPECT_EQ(ParseNumber<std::int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(ParseNumber<std::int32_t>("0xFFFFFFFF"), std::nullopt);
    EXPECT_EQ(ParseNumber<std::int32_t>("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ParseNumber<std::uint64_t>("0xFFFFFFFFFFFFFFFF"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(ParseNumber<std::uint64_t>("0x1FFFFFFFFFFFFFFFF"), std::nullopt);
    EXPECT_EQ(ParseNumber<std::uint64_t>("-1"), std::nullopt);
    EXPECT_EQ((ParseNumberIn<std::uint8_t>("255", 0, 255)), 255);
    EXPECT_EQ((ParseNumberIn<std::uint8_t>("256", 0, 255)), std::nullopt);
}

} // namespace
