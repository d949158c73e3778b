#include "champion.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace updater {

namespace {

// The six layouts, in the order of ChampionLayout's numbers.
constexpr std::array<LayoutDesc, 6> kLayouts{{
    {.layout = ChampionLayout::kScaled1382, .record_length = 1382, .score_kind = ScoreKind::kScaled,
     .monthly_name = 0, .monthly_score = 30, .monthly_date = 38, .zeroed_word = 48,
     .all_time_name = 50, .all_time_score = 80, .all_time_date = 88},
    {.layout = ChampionLayout::kScaled90, .record_length = 90, .score_kind = ScoreKind::kScaled,
     .monthly_name = 0, .monthly_score = 30, .monthly_date = 38, .zeroed_word = kNoField,
     .all_time_name = 50, .all_time_score = 80, .all_time_date = kNoField},
    {.layout = ChampionLayout::kWhole82, .record_length = 82, .score_kind = ScoreKind::kWhole,
     .monthly_name = 0, .monthly_score = 30, .monthly_date = 34, .zeroed_word = kNoField,
     .all_time_name = 46, .all_time_score = 76, .all_time_date = kNoField},
    {.layout = ChampionLayout::kScaled92, .record_length = 92, .score_kind = ScoreKind::kScaled,
     .monthly_name = 0, .monthly_score = 30, .monthly_date = 38, .zeroed_word = 48,
     .all_time_name = 52, .all_time_score = 82, .all_time_date = kNoField},
    {.layout = ChampionLayout::kScaled1370, .record_length = 1370, .score_kind = ScoreKind::kScaled,
     .monthly_name = 0, .monthly_score = 30, .monthly_date = 38, .zeroed_word = kNoField,
     .all_time_name = 48, .all_time_score = 78, .all_time_date = kNoField},
    {.layout = ChampionLayout::kWhole1374, .record_length = 1374, .score_kind = ScoreKind::kWhole,
     .monthly_name = 0, .monthly_score = 30, .monthly_date = 34, .zeroed_word = 44,
     .all_time_name = 46, .all_time_score = 76, .all_time_date = 80},
}};

constexpr std::size_t ScoreWidth(ScoreKind kind) {
  return kind == ScoreKind::kScaled ? 8 : 4;
}

// Fields lie inside the record, in the given order, and never overlap.
consteval bool LayoutIsSane(const LayoutDesc& d) {
  const std::size_t score = ScoreWidth(d.score_kind);
  const std::uint16_t offsets[] = {d.monthly_name,  d.monthly_score,  d.monthly_date, d.zeroed_word,
                              d.all_time_name, d.all_time_score, d.all_time_date};
  const std::size_t widths[] = {kNameWidth, score, kDateWidth, kZeroedWordWidth,
                                kNameWidth, score, kDateWidth};
  std::size_t end = 0;
  for (int i = 0; i < 7; ++i) {
    if (offsets[i] == kNoField) {
      if (i == 0 || i == 1 || i == 2 || i == 4 || i == 5) return false;
      continue;
    }
    if (offsets[i] < end) return false;
    end = offsets[i] + widths[i];
  }
  return end <= d.record_length && d.record_length <= kMaxRecordLength;
}

consteval bool AllLayoutsSane() {
  for (std::size_t i = 0; i < kLayouts.size(); ++i) {
    if (static_cast<std::size_t>(kLayouts[i].layout) != i + 1 || !LayoutIsSane(kLayouts[i])) {
      return false;
    }
  }
  return true;
}
static_assert(AllLayoutsSane());

std::string_view Between(const std::string& tail, std::size_t from, std::size_t to) {
  // Characters from..to, 1-based and inclusive; empty when to < from.
  if (to < from || from == 0 || from > tail.size()) return {};
  return std::string_view(tail).substr(from - 1, to - from + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char* PutDecimal(char* at, long value) {
  char reversed[24];
  int n = 0;
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : value;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *at++ = '-';
  while (n > 0) *at++ = reversed[--n];
  return at;
}

namespace {

void PutLittleEndian(std::uint8_t* at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutName(std::uint8_t* at, std::string_view name) {
  const std::size_t n = name.size() < kNameWidth ? name.size() : kNameWidth;
  if (n > 0) std::memcpy(at, name.data(), n);  // an empty view may hold no pointer at all
  std::memset(at + n, ' ', kNameWidth - n);
}

}  // namespace

const LayoutDesc& LayoutOf(ChampionLayout layout) {
  return kLayouts[static_cast<std::size_t>(layout) - 1];
}

std::string_view MonthlyNameText(const ChampionArgs& a) { return Between(a.tail, 1, a.p1 - 1); }
std::string_view MonthlyScoreText(const ChampionArgs& a) {
  return Between(a.tail, a.p1 + 1, a.p2 - 1);
}
std::string_view AllTimeNameText(const ChampionArgs& a) {
  return Between(a.tail, a.p2 + 1, a.p3 - 1);
}
std::string_view AllTimeScoreText(const ChampionArgs& a) {
  return Between(a.tail, a.p3 + 1, a.tail.size());
}

double ReadScore(std::string_view text) {
  constexpr int kMaxDigits = 18;
  constexpr long kExponentCap = 100000;  // far beyond any double; keeps the sum from overflowing
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  char digits[kMaxDigits + 1];
  int taken = 0;
  bool any = false, point = false;
  long power = 0;  // value = digits x 10^power
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any = true;
    if (taken < kMaxDigits) {
      digits[taken++] = c;
      if (point) --power;
    } else if (!point) {
      if (power < kExponentCap) ++power;
    }
  }
  if (!any) return 0.0;

  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool minus = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) minus = text[j++] == '-';
    long exponent = 0;
    for (; j < n && IsDigit(text[j]); ++j) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[j] - '0');
    }
    power += minus ? -exponent : exponent;
  }

  // strtod rounds the decimal form correctly; the point is gone and the scale is explicit.
  char form[kMaxDigits + 32];
  std::memcpy(form, digits, static_cast<std::size_t>(taken));
  form[taken] = 'e';
  *PutDecimal(form + taken + 1, power) = '\0';
  const double value = std::strtod(form, nullptr);
  return negative ? -value : value;
}

namespace {

// To the nearest whole number, a half to the even neighbour. Adding and taking away 2^52 leaves
// no fraction bits, so the hardware's round-to-nearest-even does the work (and no maths
// library is needed). Values from 2^52 up are whole already; infinities pass through.
double RoundHalfEven(double value) {
  constexpr double kTwo52 = 4503599627370496.0;
  if (!(value > -kTwo52 && value < kTwo52)) return value;
  const double whole = ((value < 0 ? -value : value) + kTwo52) - kTwo52;
  return value < 0 ? -whole : whole;
}

}  // namespace

bool StoreScore(ScoreKind kind, double value, std::int64_t* stored) {
  if (kind == ScoreKind::kWhole) {
    const double r = RoundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    *stored = static_cast<std::int64_t>(r);
    return true;
  }
  const double r = RoundHalfEven(value * 10000.0);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
  *stored = static_cast<std::int64_t>(r);
  return true;
}

std::string DateText(int month, int day, int year) {
  const int parts[3] = {month, day, year};
  const int widths[3] = {2, 2, 4};
  std::string text;
  for (int i = 0; i < 3; ++i) {
    int value = parts[i] < 0 ? 0 : parts[i];
    char field[4];
    for (int d = widths[i] - 1; d >= 0; --d, value /= 10) field[d] = static_cast<char>('0' + value % 10);
    if (i > 0) text += '-';
    text.append(field, static_cast<std::size_t>(widths[i]));
  }
  return text;
}

std::string TodayText() {
  const time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return DateText(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

ScoreCheck PrepareChampionValues(const LayoutDesc& desc, const ChampionArgs& args,
                                 ChampionValues* values) {
  values->monthly_name = TrimBlanks(MonthlyNameText(args));
  values->all_time_name = AllTimeNameText(args);
  if (!StoreScore(desc.score_kind, ReadScore(MonthlyScoreText(args)), &values->monthly_score)) {
    return ScoreCheck::kMonthlyOutOfRange;
  }
  if (!StoreScore(desc.score_kind, ReadScore(AllTimeScoreText(args)), &values->all_time_score)) {
    return ScoreCheck::kAllTimeOutOfRange;
  }
  return ScoreCheck::kFits;
}

void SetChampionFields(const LayoutDesc& desc, const ChampionValues& values, std::string_view date,
                       std::span<std::uint8_t> record) {
  std::uint8_t* r = record.data();
  const std::size_t score = ScoreWidth(desc.score_kind);
  PutName(r + desc.monthly_name, values.monthly_name);
  PutLittleEndian(r + desc.monthly_score, static_cast<std::uint64_t>(values.monthly_score), score);
  PutName(r + desc.all_time_name, values.all_time_name);
  PutLittleEndian(r + desc.all_time_score, static_cast<std::uint64_t>(values.all_time_score), score);
  std::memcpy(r + desc.monthly_date, date.data(), kDateWidth);
  if (desc.all_time_date != kNoField) std::memcpy(r + desc.all_time_date, date.data(), kDateWidth);
  if (desc.zeroed_word != kNoField) PutLittleEndian(r + desc.zeroed_word, 0, kZeroedWordWidth);
}

}  // namespace updater
