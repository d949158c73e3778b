// Champion records: the six layouts, the score reading and the building of one record.
// Nothing here touches a file; champion_file.h does the rewrite on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace updater {

// The six record layouts of the game family, each named by its score kind and record
// length, which no two share. What else tells them apart is which of the optional fields
// (monthly date, zeroed word, all-time date) the record has; see kLayouts in champion.cpp.
// The family's own names of the layouts are in the second column.
enum class ChampionLayout : std::uint8_t {
  kScaled1382 = 1,  // SEVEN  scaled scores, both dates and the zeroed word
  kScaled90 = 2,    // NINE   scaled scores, monthly date only
  kWhole82 = 3,     // SN     whole scores, monthly date only
  kScaled92 = 4,    // DG     scaled scores, monthly date and the zeroed word
  kScaled1370 = 5,  // KT     scaled scores, monthly date only, all-time name at 48
  kWhole1374 = 6,   // JR     whole scores, both dates and the zeroed word
};

// kScaled: signed 64-bit, score x 10,000. kWhole: signed 32-bit, whole score.
enum class ScoreKind : std::uint8_t { kScaled, kWhole };

// Offset of a field the layout does not have.
inline constexpr std::uint16_t kNoField = 0xFFFF;

inline constexpr std::size_t kNameWidth = 30;  // name text, blank-filled, no terminator
inline constexpr std::size_t kDateWidth = 10;  // MM-DD-YYYY
inline constexpr std::size_t kZeroedWordWidth = 2;
inline constexpr std::size_t kMaxRecordLength = 1382;

// One layout: record length, score kind and the offset of each champion field.
// Every byte no field covers is carried over from the old record. All numbers are
// little-endian and the fields are packed.
struct LayoutDesc {
  ChampionLayout layout;
  std::uint16_t record_length;
  ScoreKind score_kind;
  std::uint16_t monthly_name;
  std::uint16_t monthly_score;
  std::uint16_t monthly_date;
  std::uint16_t zeroed_word;
  std::uint16_t all_time_name;
  std::uint16_t all_time_score;
  std::uint16_t all_time_date;
};

const LayoutDesc& LayoutOf(ChampionLayout layout);

// The command tail and the 1-based positions of its first three commas (p1 < p2 < p3).
struct ChampionArgs {
  std::string tail;
  std::size_t p1 = 0, p2 = 0, p3 = 0;
};

std::string_view MonthlyNameText(const ChampionArgs& args);
std::string_view MonthlyScoreText(const ChampionArgs& args);
std::string_view AllTimeNameText(const ChampionArgs& args);
std::string_view AllTimeScoreText(const ChampionArgs& args);

// The value of a score text: blanks, tabs and line feeds skipped, optional sign, digits with
// at most one point, optional E/D exponent; reading stops at the first character that does
// not fit; no digits gives 0. At most 18 digits are taken. May be infinite.
double ReadScore(std::string_view text);

// The value as stored in a field of the given kind, rounded half to even.
// False when it does not fit the field (or is not finite).
[[nodiscard]] bool StoreScore(ScoreKind kind, double value, std::int64_t* stored);

// Writes `value` in decimal at `at`; returns the end. Room for 21 characters is enough.
char* PutDecimal(char* at, long value);

// A date as MM-DD-YYYY, each part with leading zeros (the year's last four digits).
std::string DateText(int month, int day, int year);

// Today's local date as DateText gives it.
std::string TodayText();

// The four values a new record carries, ready to be laid into the buffer.
struct ChampionValues {
  std::string_view monthly_name;   // trimmed of blanks
  std::int64_t monthly_score = 0;
  std::string_view all_time_name;  // as typed
  std::int64_t all_time_score = 0;
};

enum class ScoreCheck : std::uint8_t { kFits, kMonthlyOutOfRange, kAllTimeOutOfRange };

// Reads both scores of the tail for the layout's score kind.
[[nodiscard]] ScoreCheck PrepareChampionValues(const LayoutDesc& desc, const ChampionArgs& args,
                                               ChampionValues* values);

// Sets the champion fields of `record` (exactly desc.record_length bytes); all other bytes stay.
void SetChampionFields(const LayoutDesc& desc, const ChampionValues& values, std::string_view date,
                       std::span<std::uint8_t> record);

}  // namespace updater
