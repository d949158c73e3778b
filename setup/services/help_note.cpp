/*
 * Draws the program's own notes and questions in the help area and on the keys row. Ask ties them
 * together: it saves the keys row, blanks the help area, draws the note and the keys, waits for an
 * answer, and gives the row back once an answer comes.
 */
#include "services/help_note.h"

#include <algorithm>

namespace services {
namespace {

constexpr int kNoteAttribute = MakeAttribute(15, 4);  // bright white on red
constexpr int kKeyAttribute = MakeAttribute(15, 0);
constexpr int kKeysTextAttribute = MakeAttribute(7, 0);

// Only ASCII a to z are raised, so 'y' and 'Y' match the same answer and other keys pass
// unchanged.
KeyCode Capital(KeyCode k) { return k >= 'a' && k <= 'z' ? static_cast<KeyCode>(k - 'a' + 'A') : k; }

}  // namespace

void BlankHelpArea(TextScreen& screen) {
  ScrollDown(screen, kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, kHelpBottom - kHelpTop + 1, 0);
}

void DrawNote(TextScreen& screen, const std::vector<std::string>& lines) {
  const int width = kHelpRight - kHelpLeft + 1;
  // At most five rows (22 - 18 + 1) are drawn, and extra lines are dropped; two lines give top 21,
  // so rows 21 and 22.
  const int count = std::min<int>(static_cast<int>(lines.size()), kHelpBottom - kHelpTop + 1);
  const int top = kHelpBottom - count + 1;
  ScrollDown(screen, top, kHelpLeft, kHelpBottom, kHelpRight, count, 0);
  for (int i = 0; i < count; ++i) {
    const std::string text = lines[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(width));
    // Centred in the 74 columns: a 10-character line starts at column 4 + 32 = 36.
    PutText(screen, text, top + i, kHelpLeft + (width - static_cast<int>(text.size())) / 2, kNoteAttribute);
  }
}

void PutKeysLine(TextScreen& screen, std::string_view keys) {
  std::string plain;
  std::vector<bool> key;
  for (char c : keys) {
    if (c == '{' || c == '}') {
      // Each brace leaves a '\0' marker in plain and a flag in key, so the drawing pass switches
      // colour at the same point; markers take no column.
      key.push_back(c == '{');  // marks where a key name starts or ends
      plain += '\0';
      continue;
    }
    plain += c;
  }
  PutText(screen, std::string(platform::kScreenCols, ' '), kKeysRow, 1, kKeysTextAttribute);
  // Centred, as the setup screen's own line of keys.
  std::size_t shown = 0;
  for (char c : plain) shown += c != '\0';
  int column = 1 + std::max(0, (platform::kScreenCols - static_cast<int>(shown)) / 2);
  bool in_key = false;
  std::size_t mark = 0;
  for (char c : plain) {
    if (c == '\0') {
      // Markers are read in order, so a '{' starts key colour and the next '}' ends it.
      in_key = key[mark++];
      continue;
    }
    if (column > platform::kScreenCols) break;
    PutText(screen, std::string(1, c), kKeysRow, column++, in_key ? kKeyAttribute : kKeysTextAttribute);
  }
}

void SaveRow(const TextScreen& screen, int row, RowCells& cells) {
  SaveWindow(screen, row, 1, row, platform::kScreenCols, cells, 0);
}

void RestoreRow(TextScreen& screen, int row, const RowCells& cells) {
  RestoreWindow(screen, row, 1, row, platform::kScreenCols, cells, 0);
}

MaybeStop Ask(TextScreen& screen, const std::vector<std::string>& note, std::string_view keys,
              std::initializer_list<KeyCode> answers, KeyCode& answer) {
  RowCells saved{};
  SaveRow(screen, kKeysRow, saved);
  BlankHelpArea(screen);
  DrawNote(screen, note);
  PutKeysLine(screen, keys);
  for (;;) {
    KeyCode k = 0;
    // A stop from WaitKey ends the question at once.
    if (MaybeStop stop = WaitKey(screen, k)) return stop;
    for (KeyCode want : answers)
      if (Capital(k) == Capital(want)) {
        answer = Capital(want);
        RestoreRow(screen, kKeysRow, saved);
        return {};
      }
  }
}

}  // namespace services
