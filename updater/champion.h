// Champion records: the six layouts, the score reading and the building of one record.
// Nothing here touches a file; champion_file.h does the rewrite on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The six record layouts of the game family. What tells them apart is the record length, the
// score kind and which of the optional fields (monthly date, zeroed word, all-time date)
// the record has; see kLayouts in champion.cpp:
//   SEVEN  1382 bytes, scaled scores, both dates and the zeroed word
//   NINE     90 bytes, scaled scores, monthly date only
//   SN       82 bytes, whole scores, monthly date only
//   DG       92 bytes, scaled scores, monthly date and the zeroed word
//   KT     1370 bytes, scaled scores, monthly date only, all-time name at 48
//   JR     1374 bytes, whole scores, both dates and the zeroed word
enum class ChampionLayout : uint8_t { SEVEN = 1, NINE = 2, SN = 3, DG = 4, KT = 5, JR = 6 };

// ScaledScore: signed 64-bit, score x 10,000. WholeScore: signed 32-bit, whole score.
enum class ScoreKind : uint8_t { ScaledScore, WholeScore };

// Offset of a field the layout does not have.
inline constexpr uint16_t kNoField = 0xFFFF;

inline constexpr std::size_t kNameWidth = 30;  // name text, blank-filled, no terminator
inline constexpr std::size_t kDateWidth = 10;  // MM-DD-YYYY
inline constexpr std::size_t kZeroedWordWidth = 2;
inline constexpr std::size_t kMaxRecordLength = 1382;

// One layout: record length, score kind and the offset of each champion field.
// Every byte no field covers is carried over from the old record. All numbers are
// little-endian and the fields are packed.
struct LayoutDesc {
  ChampionLayout layout;
  uint16_t record_length;
  ScoreKind score_kind;
  uint16_t MonthlyName;
  uint16_t MonthlyScore;
  uint16_t MonthlyDate;
  uint16_t ZeroedWord;
  uint16_t AllTimeName;
  uint16_t AllTimeScore;
  uint16_t AllTimeDate;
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
[[nodiscard]] bool StoreScore(ScoreKind kind, double value, int64_t* stored);

// Writes `value` in decimal at `at`; returns the end. Room for 21 characters is enough.
char* PutDecimal(char* at, long value);

// A date as MM-DD-YYYY, each part with leading zeros (the year's last four digits).
std::string DateText(int month, int day, int year);

// Today's local date as DateText gives it.
std::string TodayText();

// The four values a new record carries, ready to be laid into the buffer.
struct ChampionValues {
  std::string_view monthly_name;   // trimmed of blanks
  int64_t monthly_score = 0;
  std::string_view all_time_name;  // as typed
  int64_t all_time_score = 0;
};

enum class ScoreCheck : uint8_t { Fits, MonthlyOutOfRange, AllTimeOutOfRange };

// Reads both scores of the tail for the layout's score kind.
[[nodiscard]] ScoreCheck PrepareChampionValues(const LayoutDesc& desc, const ChampionArgs& args,
                                               ChampionValues* values);

// Sets the champion fields of `record` (exactly desc.record_length bytes); all other bytes stay.
void SetChampionFields(const LayoutDesc& desc, const ChampionValues& values, std::string_view date,
                       std::span<uint8_t> record);
