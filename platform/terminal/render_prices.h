// Prices and writes what a frame is made of: cursor moves, colour changes (SGR), glyphs and
// erases. A price is a byte count, worked out from the lengths of the terminal's strings;
// strings are built only when written. One Prices serves one frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/terminal/terminal_caps.h"

namespace platform {

// A blank (NUL, space, 0xFF) shows only its background.
inline bool IsBlank(std::uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Two cells look alike: blanks only need the same background.
inline bool LookAlike(Cell a, Cell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return ((a.attr ^ b.attr) & 0x70) == 0;
  return a.ch == b.ch && a.attr == b.attr;
}

// A cell shows in `pen` as it should: a blank over the same background, a glyph in exactly
// its own colours.
inline bool PenShows(int pen, Cell cell) {
  return IsBlank(cell.ch) ? ((cell.attr ^ pen) & 0x70) == 0 : cell.attr == pen;
}

enum class Vertical : std::uint8_t { kNone, kDown1, kDown, kUp1, kUp, kVpa };
enum class Horizontal : std::uint8_t { kNone, kRight1, kRight, kAgain, kLeft1, kLeft, kHpa };

// A cursor move as chosen: absolute, or a vertical part then a horizontal one (the latter
// possibly after a carriage return).
struct MoveChoice {
  enum class Absolute : std::uint8_t { kNone, kCup, kHome };
  Absolute absolute = Absolute::kNone;
  Vertical v = Vertical::kNone;
  Horizontal h = Horizontal::kNone;
  bool cr = false;
};

class Prices {
 public:
  // `image` is the picture being drawn (moves may write its cells again); `shown_known`
  // whether the terminal's cells are known (else nothing may be written again).
  Prices(const TermCaps& caps, const ScreenImage& image, bool shown_known);

  const TermCaps& Caps() const { return caps_; }

  int GlyphLength(std::uint8_t ch) const { return IsBlank(ch) || !caps_.utf8 ? 1 : caps_.utf8_length[ch]; }
  void WriteGlyph(std::uint8_t ch, std::string& out) const {
    if (IsBlank(ch))
      out.push_back(' ');
    else if (caps_.utf8)
      out.append(caps_.utf8_glyph[ch].data(), caps_.utf8_length[ch]);
    else
      out.push_back(AsciiStandIn(ch));
  }

  bool Bce() const { return caps_.bce; }
  int El() const { return el_; }
  int Ech(int n) const { return caps_.bce ? caps_.param.ech.Length(n) : kImpossible; }

  // Whether a move may write cells again (and so depend on the colour in effect).
  bool MayWriteAgain(int from, int to) const {
    if (!known_ || from < 0) return false;
    const int fc = from % kScreenCols, tc = to % kScreenCols;
    return (tc > fc && tc - fc <= 8) || (tc < fc && tc <= 8);
  }

  // The cheapest move from cell `from` (-1: unknown place) to cell `to`, the cells in
  // between written again in `pen` where that is cheapest. Ties keep the earlier way.
  int MoveCost(int from, int to, int pen, MoveChoice* choice = nullptr);
  void WriteMove(int from, int to, int pen, std::string& out);

  // The colour change from attribute `from` (-1 unknown) to `to`: on ECMA-48 terminals the
  // shorter of the parameters that change and a reset with all of them.
  int SgrCost(int from, int to) const {
    if (from == to) return 0;
    if (!caps_.ansi_sgr) return static_cast<int>(caps_.attribute_strings[static_cast<std::size_t>(to)].size());
    const Sgr t = Parts(to);
    const int reset = ResetLength(t);
    return from < 0 ? reset : std::min(DeltaLength(Parts(from), t), reset);
  }
  void WriteSgr(int from, int to, std::string& out) const;

 private:
  struct Sgr {
    int fg, bg;
    bool bold, blink;
  };
  Sgr Parts(int attr) const {
    const int fg = attr & 15;
    Sgr s;
    s.fg = sixteen_ && (fg & 8) ? 90 + AnsiColour(fg & 7) : 30 + AnsiColour(fg & 7);
    s.bg = 40 + AnsiColour((attr >> 4) & 7);
    s.bold = !sixteen_ && (fg & 8) != 0;  // 8-colour terminals: bold gives the bright colours
    s.blink = (attr & 0x80) != 0;
    return s;
  }
  // ESC [ 0 ; (1 ;) (5 ;) fg ; bg m
  static int ResetLength(const Sgr& t) { return 10 + (t.bold ? 2 : 0) + (t.blink ? 2 : 0); }
  // ESC [ the parameters that change m
  static int DeltaLength(const Sgr& f, const Sgr& t) {
    int count = 0, chars = 0;
    if (t.bold != f.bold) ++count, chars += t.bold ? 1 : 2;
    if (t.blink != f.blink) ++count, chars += t.blink ? 1 : 2;
    if (t.fg != f.fg) ++count, chars += 2;
    if (t.bg != f.bg) ++count, chars += 2;
    return 3 + chars + count - 1;
  }
  int VerticalCost(int from, int to, Vertical& kind) const;
  int HorizontalCost(int row, int from, int to, int pen, MoveChoice& c) const;
  template <typename Take>
  void RightCost(int row, int from, int to, int pen, Take& take, int extra, bool cr) const;

  // The same moves are priced again and again (in every order, from every way): the last
  // ones are remembered.
  struct RememberedMove {
    int from, to, pen, cost;
  };
  static constexpr int kRememberedMoves = 256;
  std::array<RememberedMove, kRememberedMoves> remembered_;  // valid where `remembered_filled_` says
  std::array<std::uint64_t, kRememberedMoves / 64> remembered_filled_{};

  const TermCaps& caps_;
  const ScreenImage& image_;
  bool known_;
  int home_, cr_, cuf1_, cub1_, cuu1_, cud1_, el_;
  bool sixteen_;
};

}  // namespace platform
