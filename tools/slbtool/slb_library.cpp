#include "slbtool/slb_library.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "platform/console/cp437.h"
#include "services/screen_lib.h"
#include "services/text_screen.h"

namespace slb {
namespace {

constexpr int kRows = platform::kScreenRows;
constexpr int kCols = platform::kScreenCols;
// The setup program figures an entry's offset in 16 bits: (n - 1) * 28 must stay <= 32767.
constexpr int kHighestScreen = 32767 / 28 + 1;
constexpr std::size_t kLongestData = 32767;
// Blank runs this long or longer are written as one ESC J command.
constexpr std::size_t kShortestBlankRun = 4;

struct Rect {
  int top = 1, left = 1, bottom = kRows, right = kCols;
  bool Holds(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

struct Colour {
  int fg = 7;
  int bg = 0;
  bool operator==(const Colour&) const = default;
};

constexpr std::array<std::string_view, 16> kColourNames = {
    "black",   "blue",     "green",      "cyan",      "red",      "magenta",      "brown",  "grey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) words.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

std::optional<int> Number(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Decodes one UTF-8 character at s[i]; advances i. Returns -1 for bytes that are not UTF-8.
long NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return -1;
  }
  long cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::string HexCode(long cp) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "U+%04lX", cp);
  return buf;
}

// The screen being compiled, and where its data has got to.
struct Builder {
  std::string_view file;
  int line = 0;
  std::string error;

  bool open = false;
  Screen screen;
  std::optional<Rect> area;
  std::vector<Rect> keepouts;
  Colour colour;            // current colour of the source
  Colour emitted{0, 0};     // colour the data has set so far (the walk starts black on black)
  std::optional<int> row;   // where the next text line goes
  int column = 0;

  bool Fail(const std::string& what) {
    error = std::string(file) + ":" + std::to_string(line) + ": " + what;
    return false;
  }
};

// Converts UTF-8 text to code page 437.
bool ToCp437(Builder& b, std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const long cp = NextCodePoint(text, i);
    if (cp < 0) return b.Fail("the text is not valid UTF-8");
    if (cp == '\t') return b.Fail("a tab character; write blanks instead");
    if (cp < 0x20 || cp == 0x7F) return b.Fail("control character " + HexCode(cp) + " in the text");
    const int byte = platform::UnicodeToCp437(static_cast<char32_t>(cp));
    std::string shown;
    platform::AppendUtf8(shown, static_cast<char32_t>(cp));
    if (byte < 0) return b.Fail("character " + HexCode(cp) + " (" + shown + ") has no code page 437 byte");
    if (byte == services::kScreenEsc)
      return b.Fail("character " + HexCode(cp) + " (" + shown + ") is code 0x1B, the library's command byte");
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

bool ParseColourValue(Builder& b, std::string_view value, bool foreground, int& out) {
  for (std::size_t k = 0; k < kColourNames.size(); ++k)
    if (value == kColourNames[k] || (k == 7 && value == "lightgrey")) {
      if (!foreground && k > 7) return b.Fail("background " + std::string(value) + " is not one of colours 0 to 7");
      out = static_cast<int>(k);
      return true;
    }
  const auto n = Number(value);
  const int highest = foreground ? 31 : 7;
  if (!n || *n > highest)
    return b.Fail("colour \"" + std::string(value) + "\": give a name (black, blue, ... white) or 0 to " +
                  std::to_string(highest));
  out = *n;
  return true;
}

// fg=X and bg=Y words.
bool ParseColourWords(Builder& b, const std::vector<std::string>& words, std::size_t from, Colour& colour) {
  for (std::size_t k = from; k < words.size(); ++k) {
    const std::string& w = words[k];
    if (w.rfind("fg=", 0) == 0) {
      if (!ParseColourValue(b, std::string_view(w).substr(3), true, colour.fg)) return false;
    } else if (w.rfind("bg=", 0) == 0) {
      if (!ParseColourValue(b, std::string_view(w).substr(3), false, colour.bg)) return false;
    } else {
      return b.Fail("\"" + w + "\": expected fg=COLOUR or bg=COLOUR");
    }
  }
  return true;
}

bool ParsePlace(Builder& b, std::string_view s, int& row, int& col) {
  const auto comma = s.find(',');
  const auto r = comma == std::string_view::npos ? std::nullopt : Number(s.substr(0, comma));
  const auto c = comma == std::string_view::npos ? std::nullopt : Number(s.substr(comma + 1));
  if (!r || !c) return b.Fail("\"" + std::string(s) + "\": expected ROW,COLUMN");
  if (*r < 1 || *r > kRows || *c < 1 || *c > kCols)
    return b.Fail("\"" + std::string(s) + "\" is not on the 25 x 80 screen");
  row = *r;
  col = *c;
  return true;
}

bool ParseRect(Builder& b, const std::vector<std::string>& words, Rect& rect) {
  if (words.size() < 3) return b.Fail(words[0] + " needs TOP,LEFT BOTTOM,RIGHT");
  if (!ParsePlace(b, words[1], rect.top, rect.left) || !ParsePlace(b, words[2], rect.bottom, rect.right))
    return false;
  if (rect.top > rect.bottom || rect.left > rect.right)
    return b.Fail(words[0] + ": the first corner must be the top left one");
  return true;
}

std::string PlaceText(int row, int col) { return "row " + std::to_string(row) + ", column " + std::to_string(col); }

std::string RectText(const Rect& r) {
  return "rows " + std::to_string(r.top) + " to " + std::to_string(r.bottom) + ", columns " + std::to_string(r.left) +
         " to " + std::to_string(r.right);
}

// Checks that the screen may draw on cell (row, col).
bool CheckCell(Builder& b, int row, int col) {
  if (!b.area) return b.Fail("no area given: write an area line before drawing");
  if (col > kCols) return b.Fail("the text runs past column 80 on row " + std::to_string(row));
  if (!b.area->Holds(row, col))
    return b.Fail("the screen leaves its area at " + PlaceText(row, col) + " (area: " + RectText(*b.area) + ")");
  for (const Rect& k : b.keepouts)
    if (k.Holds(row, col))
      return b.Fail("the screen draws at " + PlaceText(row, col) + ", inside its keep-out " + RectText(k));
  return true;
}

void EmitColour(Builder& b, Colour want) {
  auto value = [](int c) { return static_cast<char>(c == 0 ? 0x30 : c); };
  if (want.fg != b.emitted.fg) b.screen.data += {services::kScreenEsc, 'F', value(want.fg)};
  if (want.bg != b.emitted.bg) b.screen.data += {services::kScreenEsc, 'B', value(want.bg)};
  b.emitted = want;
}

void EmitPosition(Builder& b, int row, int col) {
  b.screen.data += {services::kScreenEsc, 'P', static_cast<char>(row), static_cast<char>(col)};
}

// Appends text bytes, turning long runs of blanks into blank-run commands.
void EmitText(Builder& b, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && bytes[j] == ' ') ++j;
    std::size_t run = j - i;
    if (run >= kShortestBlankRun) {
      while (run > 0) {
        const std::size_t n = std::min<std::size_t>(run, 255);
        b.screen.data += {services::kScreenEsc, 'J', static_cast<char>(n)};
        run -= n;
      }
    } else {
      b.screen.data.append(bytes.substr(i, run));
    }
    if (j < bytes.size()) b.screen.data.push_back(bytes[j++]);
    i = j;
  }
}

// One | line: segments of text in their colours, drawn from the current place.
bool TextLine(Builder& b, std::string_view text) {
  if (!b.open) return b.Fail("text before the first screen line");
  if (!b.row) return b.Fail("text without a place: write an @ROW,COLUMN line first");
  const int row = *b.row;
  if (row > kRows) return b.Fail("the text goes below row 25");
  struct Segment {
    Colour colour;
    std::string bytes;
  };
  std::vector<Segment> segments{{b.colour, {}}};
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      segments.back().bytes.push_back('{');
      i += 2;
      continue;
    }
    if (text[i] == '{') {
      const auto close = text.find('}', i);
      if (close == std::string_view::npos) return b.Fail("a { without its }; write {{ for the character itself");
      Colour c = segments.back().colour;
      const std::vector<std::string> words = Words(text.substr(i + 1, close - i - 1));
      if (words.empty()) c = b.colour;
      else if (!ParseColourWords(b, words, 0, c)) return false;
      segments.push_back({c, {}});
      i = close + 1;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != '{') ++j;
    if (!ToCp437(b, text.substr(i, j - i), segments.back().bytes)) return false;
    i = j;
  }
  int col = b.column;
  bool placed = false;
  for (const Segment& s : segments) {
    if (s.bytes.empty()) continue;
    for (std::size_t k = 0; k < s.bytes.size(); ++k)
      if (!CheckCell(b, row, col + static_cast<int>(k))) return false;
    if (!placed) EmitPosition(b, row, b.column);
    placed = true;
    EmitColour(b, s.colour);
    EmitText(b, s.bytes);
    col += static_cast<int>(s.bytes.size());
  }
  b.row = row + 1;
  return true;
}

bool Fill(Builder& b, const std::vector<std::string>& words) {
  if (!b.open) return b.Fail("fill before the first screen line");
  Rect r;
  if (!ParseRect(b, words, r)) return false;
  if (!ParseColourWords(b, words, 3, b.colour)) return false;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col)
      if (!CheckCell(b, row, col)) return false;
  EmitColour(b, b.colour);
  for (int row = r.top; row <= r.bottom; ++row) {
    EmitPosition(b, row, r.left);
    b.screen.data += {services::kScreenEsc, 'J', static_cast<char>(r.right - r.left + 1)};
  }
  return true;
}

bool FinishScreen(Builder& b, std::vector<Screen>& screens) {
  if (!b.open) return true;
  if (!b.area) return b.Fail("screen " + std::to_string(b.screen.number) + " has no area line");
  if (b.screen.data.size() > kLongestData)
    return b.Fail("screen " + std::to_string(b.screen.number) + " holds " + std::to_string(b.screen.data.size()) +
                  " bytes of data; a screen can hold at most 32767");
  screens.push_back(b.screen);
  b.open = false;
  return true;
}

bool StartScreen(Builder& b, std::string_view rest, std::vector<Screen>& screens) {
  if (!FinishScreen(b, screens)) return false;
  const std::string args = Trim(rest);
  const auto space = args.find(' ');
  const auto number = Number(args.substr(0, space));
  if (!number || *number < 1 || *number > kHighestScreen)
    return b.Fail("screen needs a number from 1 to " + std::to_string(kHighestScreen) + " and a \"name\"");
  const std::string name = space == std::string::npos ? std::string() : Trim(std::string_view(args).substr(space));
  if (name.size() < 2 || name.front() != '"' || name.back() != '"')
    return b.Fail("screen needs its name in double quotes after the number");
  std::string bytes;
  if (!ToCp437(b, std::string_view(name).substr(1, name.size() - 2), bytes)) return false;
  if (bytes.size() > services::kScreenNameBytes) return b.Fail("a screen's name has at most 20 characters");
  b.open = true;
  b.screen = Screen{*number, bytes, {}, std::string(b.file) + ":" + std::to_string(b.line)};
  b.area.reset();
  b.keepouts.clear();
  b.colour = Colour{};
  b.emitted = Colour{0, 0};
  b.row.reset();
  return true;
}

bool Directive(Builder& b, std::string_view line, std::vector<Screen>& screens) {
  const std::vector<std::string> words = Words(line);
  const std::string& head = words[0];
  if (head == "screen") return StartScreen(b, line.substr(line.find("screen") + 6), screens);
  if (!b.open) return b.Fail("\"" + head + "\" before the first screen line");
  if (head == "area" || head == "keepout") {
    Rect r;
    if (!ParseRect(b, words, r)) return false;
    if (words.size() > 3) return b.Fail(head + " takes two corners only");
    if (head == "area") b.area = r;
    else b.keepouts.push_back(r);
    return true;
  }
  if (head == "color" || head == "colour") return ParseColourWords(b, words, 1, b.colour);
  if (head == "fill") return Fill(b, words);
  if (head[0] == '@') {
    int row = 0, col = 0;
    if (!ParsePlace(b, std::string_view(head).substr(1), row, col)) return false;
    b.row = row;
    b.column = col;
    return ParseColourWords(b, words, 1, b.colour);
  }
  return b.Fail("unknown line \"" + head + "\" (expected screen, area, keepout, color, fill, @ROW,COLUMN or | text)");
}

std::uint32_t Le32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
  return v;
}

void PutLe32(std::string& s, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

}  // namespace

bool CompileSource(std::string_view source, std::string_view file_name, std::vector<Screen>& screens,
                   std::string& error) {
  Builder b;
  b.file = file_name;
  std::size_t at = 0;
  while (at < source.size()) {
    auto end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(at, end - at);
    at = end + 1;
    ++b.line;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool ok = true;
    if (!line.empty() && line[0] == '|') {
      ok = TextLine(b, line.substr(1));
    } else {
      const std::string trimmed = Trim(line);
      if (trimmed.empty() || trimmed[0] == '#') continue;
      ok = Directive(b, trimmed, screens);
    }
    if (!ok) {
      error = b.error;
      return false;
    }
  }
  if (!FinishScreen(b, screens)) {
    error = b.error;
    return false;
  }
  return true;
}

bool BuildLibrary(std::vector<Screen> screens, std::string& library, std::string& error) {
  std::stable_sort(screens.begin(), screens.end(), [](const Screen& a, const Screen& z) { return a.number < z.number; });
  for (std::size_t k = 1; k < screens.size(); ++k)
    if (screens[k].number == screens[k - 1].number) {
      error = screens[k].origin + ": screen " + std::to_string(screens[k].number) + " is already defined at " +
              screens[k - 1].origin;
      return false;
    }
  const int highest = screens.empty() ? 0 : screens.back().number;
  std::string index;
  std::string data;
  const std::size_t index_bytes = static_cast<std::size_t>(highest) * services::kScreenIndexEntryBytes;
  std::size_t next = 0;
  for (int n = 1; n <= highest; ++n) {
    const Screen* s = next < screens.size() && screens[next].number == n ? &screens[next++] : nullptr;
    if (!s) {
      index.append(services::kScreenIndexEntryBytes, '\0');
      index.replace(index.size() - services::kScreenNameBytes, services::kScreenNameBytes,
                    services::kScreenNameBytes, ' ');
      continue;
    }
    PutLe32(index, static_cast<std::uint32_t>(index_bytes + data.size() + 1));
    PutLe32(index, static_cast<std::uint32_t>(s->data.size()));
    std::string name = s->name;
    name.resize(services::kScreenNameBytes, ' ');
    index += name;
    data += s->data;
  }
  library = index + data;
  return true;
}

std::vector<IndexEntry> ReadIndex(std::string_view library) {
  std::vector<IndexEntry> entries;
  std::size_t limit = library.size();
  for (int n = 1; n <= kHighestScreen; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * services::kScreenIndexEntryBytes;
    if (at + services::kScreenIndexEntryBytes > limit) break;
    IndexEntry e;
    e.number = n;
    e.start = Le32(library, at);
    e.length = Le32(library, at + 4);
    std::string_view name = library.substr(at + 8, services::kScreenNameBytes);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    e.name = std::string(name);
    if (e.length > 0 && e.start >= 1 && e.start - 1 < limit) limit = e.start - 1;
    entries.push_back(e);
  }
  return entries;
}

std::string ScreenData(std::string_view library, int number) {
  const auto entry = static_cast<std::int16_t>(
      static_cast<std::uint16_t>((static_cast<unsigned>(number) - 1u) * services::kScreenIndexEntryBytes));
  if (entry < 0 || static_cast<std::size_t>(entry) + 8 > library.size()) return {};
  const std::uint32_t start = Le32(library, static_cast<std::size_t>(entry));
  const std::uint32_t length = Le32(library, static_cast<std::size_t>(entry) + 4);
  std::string data(length & 0xFFFFu, ' ');
  if (start >= 1 && start - 1 < library.size()) {
    const std::string_view have = library.substr(start - 1, data.size());
    data.replace(0, have.size(), have);
  }
  return data;
}

platform::ScreenImage RenderScreens(const std::vector<std::string>& datas) {
  services::TextScreen screen;
  services::SetColor(screen, 7, 0);
  services::ClearScreen(screen);
  for (const std::string& d : datas) services::DrawScreenData(screen, d);
  return screen.image;
}

std::string PictureText(const platform::ScreenImage& image, bool ansi) {
  // Terminal colour numbers of the PC's colours 0 to 7.
  static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    std::string line;
    int shown_attr = -1;
    std::size_t plain_end = 0;
    for (int c = 0; c < kCols; ++c) {
      const platform::Cell& cell = image.cells[static_cast<std::size_t>(r * kCols + c)];
      if (ansi && cell.attr != shown_attr) {
        shown_attr = cell.attr;
        const int fg = cell.attr & 15;
        line += "\x1B[0;" + std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]) + ";" +
                std::to_string(40 + kAnsi[(cell.attr >> 4) & 7]) + (cell.attr & 0x80 ? ";5" : "") + "m";
      }
      platform::AppendUtf8(line, platform::Cp437ToUnicode(cell.ch));
      if (cell.ch != ' ' && cell.ch != 0) plain_end = line.size();
    }
    if (ansi) line += "\x1B[0m";
    else line.resize(plain_end);
    out += line + "\n";
  }
  return out;
}

}  // namespace slb
