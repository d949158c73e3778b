// Score reading and storing, name fields and the date, without files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>

#include "champion.h"
#include "driver.h"

namespace updater {
namespace {

// One row of the table: the text goes through ReadScore, and each optional is the value StoreScore
// must write for that kind; nullopt means StoreScore must return false.
struct ScoreCase {
  const char* text;
  std::optional<int64_t> whole;   // nullopt: does not fit a WholeScore
  std::optional<int64_t> scaled;  // nullopt: does not fit a ScaledScore
};

const std::optional<int64_t> kOut = std::nullopt;

// Scaled scores carry four decimal places, so "12.5" stores 125000. Whole scores round halves to
// even: "13.5" gives 14 and "2.5" gives 2. Whole scores end at the 32-bit range, so 2147483647
// fits and 2147483648 does not, while the scaled kind still takes it.
const ScoreCase kScores[] = {
    {"12.5", 12, 125000},
    {"13.5", 14, 135000},
    {"0.05", 0, 500},
    {"0.01", 0, 100},
    {"1", 1, 10000},
    {"-7", -7, -70000},
    {"+8", 8, 80000},
    {"1 500", 1, 10000},  // the blank ends the number
    {"2E3", 2000, 20000000},
    {"2E+3", 2000, 20000000},
    {"2E-3", 0, 20},
    {"2e3", 2000, 20000000},
    {"3D2", 300, 3000000},
    {"3d-1", 0, 3000},
    {"2E", 2, 20000},  // an exponent without digits is no exponent
    {"abc", 0, 0},
    {"", 0, 0},
    {"-", 0, 0},
    {".", 0, 0},
    {"E5", 0, 0},
    {".5", 0, 5000},
    {"1.5.3", 2, 15000},  // a second point ends the number
    {"7x9", 7, 70000},
    {" \t\n 42", 42, 420000},
    {"0.5", 0, 5000},  // halves go to the even neighbour
    {"1.5", 2, 15000},
    {"2.5", 2, 25000},
    {"-2.5", -2, -25000},
    {"0.00025", 0, 2},
    {"000000000000000007", 7, 70000},   // 18 digits: all taken
    {"0000000000000000007", 0, 0},      // the 19th digit only multiplies by ten
    {"0000000000000000007.5", 0, 0},
    {"0000000000000000019E-1", 1, 10000},  // 18 digits 0..01, then x10, then x0.1
    {"0.00000000000000000" "9E18", 0, 0},   // a 19th digit after the point adds nothing
    {"0000000000000012.509", 12, 125000},  // the 9 is the 19th digit: dropped
    {"1E-999", 0, 0},
    {"2147483647", 2147483647, 21474836470000},
    {"2147483648", kOut, 21474836480000},
    {"-2147483648", -2147483648LL, -21474836480000},
    {"-2147483648.5", -2147483648LL, -21474836485000},
    {"2147483647.5", kOut, 21474836475000},
    {"922337203685477", kOut, 9223372036854769664},  // the nearest double
    {"922337203685477.5807", kOut, kOut},
    {"-922337203685477.5808", kOut, INT64_MIN},
    {"1E30", kOut, kOut},
    {"1E999", kOut, kOut},  // not finite
    {"-1E999", kOut, kOut},
    {"1E99999999999999999999", kOut, kOut},
};

// Each text is read only once, and that same double is stored both ways, so the two kinds can't
// disagree about how the text was read.
TEST(Score, ReadAndStoreTable) {
  for (const ScoreCase& c : kScores) {
    SCOPED_TRACE(std::string("score text \"") + c.text + "\"");
    const double value = ReadScore(c.text);
    int64_t stored = 0;
    const bool whole = StoreScore(ScoreKind::kWhole, value, &stored);
    EXPECT_EQ(whole, c.whole.has_value());
    // The row's optional is checked again so that a row expecting a refusal is never dereferenced,
    // even when the EXPECT above has already failed.
    if (whole && c.whole) {
      EXPECT_EQ(stored, *c.whole);
    }
    const bool scaled = StoreScore(ScoreKind::kScaled, value, &stored);
    EXPECT_EQ(scaled, c.scaled.has_value());
    if (scaled && c.scaled) {
      EXPECT_EQ(stored, *c.scaled);
    }
  }
}

// An exponent past the double range makes ReadScore return infinity, not a clamped value, and "D"
// marks a signed exponent just as "E" does.
TEST(Score, ExponentBeyondDoubleIsInfinite) {
  EXPECT_TRUE(std::isinf(ReadScore("1E400")));
  EXPECT_TRUE(std::isinf(ReadScore("-1D400")));
}

// Drops the comma count for tests that only need the four texts.
ChampionArgs Args(const char* tail) {
  int commas = 0;
  return MakeChampionArgs(tail, &commas);
}

TEST(ChampionArgs, FourTextsBetweenTheCommas) {
  // The splitter keeps blanks on each side of every text, so the blanks seen here stay in the four
  // results.
  const ChampionArgs a = Args("Bob Smith, 12.5, Al,7 ");
  EXPECT_EQ(MonthlyNameText(a), "Bob Smith");
  EXPECT_EQ(MonthlyScoreText(a), " 12.5");
  EXPECT_EQ(AllTimeNameText(a), " Al");
  EXPECT_EQ(AllTimeScoreText(a), "7 ");
  int commas = 0;
  const ChampionArgs four = MakeChampionArgs("Smith, Bob, 1, c, 2", &commas);
  EXPECT_EQ(commas, 4);  // later commas are counted, not noted
  // The p fields hold the index just past each of the first three commas. In "Smith, Bob, 1, c, 2"
  // the commas sit at 5, 10 and 13, which gives 6, 11 and 14.
  EXPECT_EQ(four.p1, 6u);
  EXPECT_EQ(four.p2, 11u);
  EXPECT_EQ(four.p3, 14u);
  const ChampionArgs empty = Args(",,,");
  EXPECT_EQ(MonthlyNameText(empty), "");
  EXPECT_EQ(MonthlyScoreText(empty), "");
  EXPECT_EQ(AllTimeNameText(empty), "");
  EXPECT_EQ(AllTimeScoreText(empty), "");
}

// Name fields: the monthly name trimmed, the all-time name as typed, both 30 bytes.
TEST(ChampionFields, NamesAreBlankFilledAndCut) {
  struct Row {
    const char* tail;
    const char* monthly;   // 30 bytes expected
    const char* all_time;  // 30 bytes expected
  };
  const Row rows[] = {
      {"  Bob  , 1,  Al , 2", "Bob                           ", "  Al                          "},
      {",,,", "                              ", "                              "},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh, 1,ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh, 2",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"},
      {"\tTab\t, 1,\tTab\t, 2", "\tTab\t                         ",
       "\tTab\t                         "},
  };
  const LayoutDesc& nine = LayoutOf(ChampionLayout::kScaled90);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tail);
    ChampionValues values;
    const ChampionArgs args = Args(row.tail);
    // ASSERT ends the whole test at the first row that doesn't fit, because SetChampionFields
    // would otherwise run on values that were never prepared.
    ASSERT_EQ(PrepareChampionValues(nine, args, &values), ScoreCheck::kFits);
    // The record is zero-filled, so any name byte that doesn't get written shows up as 0 and not
    // as a blank.
    std::array<uint8_t, 90> record{};
    SetChampionFields(nine, values, "01-02-2003", record);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 30), row.monthly);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 50, 30), row.all_time);
  }
}

// In kWhole82, 3E9 is past 2147483647, so the monthly score is the one named. In kScaled1382, 3E9
// scales to 3E13, which fits, but 1E15 scales to 1E19, which is past INT64_MAX, so the all-time
// score is named.
TEST(ChampionFields, OutOfRangeScoreIsNamed) {
  ChampionValues values;
  EXPECT_EQ(PrepareChampionValues(LayoutOf(ChampionLayout::kWhole82), Args("a, 3E9, b, 1"), &values),
            ScoreCheck::kMonthlyOutOfRange);
  EXPECT_EQ(PrepareChampionValues(LayoutOf(ChampionLayout::kScaled1382), Args("a, 3E9, b, 1E15"),
                                  &values),
            ScoreCheck::kAllTimeOutOfRange);
}

// Each part is zero-padded, with the year taking four digits, so 987 becomes "0987".
TEST(Date, MonthDayYearWithLeadingZeros) {
  EXPECT_EQ(DateText(3, 5, 2000), "03-05-2000");
  EXPECT_EQ(DateText(12, 31, 1999), "12-31-1999");
  EXPECT_EQ(DateText(1, 9, 2038), "01-09-2038");
  EXPECT_EQ(DateText(10, 10, 987), "10-10-0987");
}

// The expected text comes from strftime "%m-%d-%Y" on the local time, which is the same
// month-day-year order that DateText gives.
TEST(Date, TodayIsMonthDayYear) {
  const std::string text = TodayText();
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char expected[16];
  strftime(expected, sizeof expected, "%m-%d-%Y", &local);
  // The length is checked first, so a text that is too long or too short fails on its own before
  // the whole text is compared.
  ASSERT_EQ(text.size(), 10u);
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace updater
