// Values of the exported file: every byte string comes back from its text through inih, and
// text that is no value is refused with the reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/ini_file.h"
#include "script/value_text.h"

namespace {

using script::DecodeValue;
using script::ValuePart;
using script::ValueText;

// The value's text as the export writes it under a key, read back through the parser.
std::string RoundTrip(const std::string& bytes, bool split = false, std::string* text_out = nullptr) {
  const std::vector<std::string> parts = ValueText(bytes, split);
  std::string text = "[settings]\nkey = " + parts.front() + "\n";
  for (std::size_t i = 1; i < parts.size(); ++i) text += "      " + parts[i] + "\n";
  if (text_out) *text_out = text;
  const script::IniFile file = script::ParseIni(text);
  EXPECT_TRUE(file.problems.empty()) << text;
  if (file.sections.size() != 2 || file.sections[1].entries.size() != 1) {
    ADD_FAILURE() << "not one key: " << text;
    return {};
  }
  const script::DecodedValue v = DecodeValue(file.sections[1].entries[0].parts, 0);
  EXPECT_EQ(v.error, "") << text;
  return v.bytes;
}

TEST(ValueText, EveryByteComesBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    SCOPED_TRACE(b);
    EXPECT_EQ(RoundTrip(one), one);
    EXPECT_EQ(RoundTrip("a" + one + "b"), "a" + one + "b");
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(RoundTrip(all), all);  // in parts of 40 bytes on further lines
  EXPECT_EQ(RoundTrip(all, true), all);
}

TEST(ValueText, WhatThePlainFormCannotCarryIsQuoted) {
  struct Case {
    std::string bytes;
    std::string text;  // the first part as written
  };
  const Case cases[] = {
      {"C:\\PCB\\NODE1\\", "C:\\PCB\\NODE1\\"},  // backslashes are no escapes in a plain value
      {"Welcome, traveller!", "Welcome, traveller!"},
      {"", ""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"a ; b", "\"a \\x3B b\""},  // ";" after a blank would start a comment
      {"\"x\"", "\"\\\"x\\\"\""},
      {"\x82t\xE9", "\xC3\xA9t\xCE\x98"},  // code page 437 as Unicode: é t Θ
      {"\xFF", "\"\\xFF\""},                // the blank of 0xFF is no printable form
      {"NODE{n}", "\"NODE\\x7Bn}\""},       // never read as a pattern
      {"LINE\r\n", "\"LINE\\r\\n\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValueText(c.bytes).front(), c.text);
    EXPECT_EQ(RoundTrip(c.bytes), c.bytes);
  }
}

TEST(ValueText, LongValuesAndFileLinesGoOnInQuotedParts) {
  std::string text;
  const std::string file = "The Lantern\r\nAda\nY\rLOG";
  EXPECT_EQ(RoundTrip(file, true, &text), file);
  EXPECT_EQ(ValueText(file, true).size(), 4u) << text;  // a part per line of the file
  const std::string long_line(500, 'x');
  EXPECT_EQ(RoundTrip(long_line, false, &text), long_line);
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    EXPECT_LE(end - at, script::kMaxLineBytes);
  }
}

TEST(ValueText, PatternsStandForTheNodeNumber) {
  struct Case {
    std::string text;
    int node;
    std::string bytes;
  };
  const Case cases[] = {
      {"C:\\SBBS\\NODE{n}\\", 7, "C:\\SBBS\\NODE7\\"},
      {"\"N{n}\\\\{n}\"", 120, "N120\\120"},
      {"\"\\x7Bn}\"", 5, "{n}"},
      {"{n}", 0, "{n}"},  // settings have no pattern
      {"{x}", 3, "{x}"},
  };
  for (const Case& c : cases) {
    const script::DecodedValue v = DecodeValue({{c.text, 1}}, c.node);
    EXPECT_EQ(v.error, "") << c.text;
    EXPECT_EQ(v.bytes, c.bytes) << c.text;
  }
  EXPECT_EQ(script::PatternText({"C:\\PCB\\NODE", "\\"}), "C:\\PCB\\NODE{n}\\");
  EXPECT_EQ(script::PatternText({" N", ";"}), "\" N{n}\\x3B\"");
}

TEST(ValueText, TextThatIsNoValueIsRefused) {
  struct Case {
    std::vector<ValuePart> parts;
    std::string error;  // a part of the message
    int line;
  };
  const Case cases[] = {
      {{{"\"open", 3}}, "no closing", 3},
      {{{"\"a\\q\"", 3}}, "unknown escape \\q", 3},
      {{{"\"\\x4\"", 3}}, "two hexadecimal digits", 3},
      {{{"\"a\" b", 3}}, "text after the closing", 3},
      {{{"\xE2\x82\xAC", 4}}, "U+20AC", 4},  // €: no code page 437 form
      {{{"a\tb", 4}}, "control character", 4},
      {{{"plain", 4}, {"\"more\"", 5}}, "only a quoted value goes on", 5},
      {{{"\"a\"", 4}, {"more", 5}}, "goes on only in quoted parts", 5},
  };
  for (const Case& c : cases) {
    const script::DecodedValue v = DecodeValue(c.parts, 1);
    EXPECT_NE(v.error.find(c.error), std::string::npos) << c.parts[0].text << ": " << v.error;
    EXPECT_EQ(v.line, c.line) << c.parts[0].text;
  }
  // A comment after a quoted part (inih leaves it on a continued line).
  const script::DecodedValue v = DecodeValue({{"\"a\"", 1}, {"\"b\" ; note", 2}}, 0);
  EXPECT_EQ(v.error, "");
  EXPECT_EQ(v.bytes, "ab");
}

TEST(IniFile, LinesInihCannotTakeAreToldWithTheirNumbers) {
  const std::string text =
      "\xEF\xBB\xBF[settings]\n"  // a byte order mark first is fine
      "1 = a\n"
      "no equals sign\n"
      "[broken\n"
      "2 = \xFF\xFE\n" +
      std::string("3 = ") + std::string(250, 'x') + "\n" +
      "[node 1] x\n"
      "  ; an indented comment\n"
      "port = 1\n";
  const script::IniFile file = script::ParseIni(text);
  std::vector<int> lines;
  for (const auto& p : file.problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7})) << text;
  ASSERT_EQ(file.sections.size(), 3u);
  EXPECT_EQ(file.sections[1].name, "settings");
  EXPECT_EQ(file.sections[1].line, 1);
  ASSERT_EQ(file.sections[1].entries.size(), 1u);
  EXPECT_EQ(file.sections[2].entries.at(0).line, 9);
}

}  // namespace
