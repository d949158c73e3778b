/*
 * Turns the parsed sections into a GameText, checking each section and key against what the
 * exported file may hold. ReadGameText copies the parser's problems, sends each section to a
 * Reader method by its lowered, trimmed name, and the Reader writes settings, table state, node
 * columns and problems straight into the one GameText it wraps. Named sections may come once each,
 * while node sections may repeat as long as their node ranges never overlap. Within a section each
 * key may come once.
 */
#include "script/game_text.h"

#include <map>

namespace script {
namespace {

// A whole number of at most four digits, or -1.
int SmallNumber(std::string_view text) {
  // Digits only, so a sign, a blank or a fifth digit gives -1; "0012" gives 12, and the largest
  // value is 9999.
  if (text.empty() || text.size() > 4) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "node 7" or "node 5-250": the first and last node, or false.
bool NodeSection(std::string_view name, int& first, int& last, bool& is_node) {
  const std::string lower = Lower(name);
  // is_node is set whenever the name starts with the word "node", even when the numbers after it
  // are bad, so the caller can tell a malformed node section from an unknown one; "nodes" and
  // "node7" are not node sections.
  is_node = lower.rfind("node", 0) == 0 && (lower.size() == 4 || lower[4] == ' ' || lower[4] == '\t');
  if (!is_node) return false;
  const std::string numbers = Trimmed(std::string_view(lower).substr(4));
  const std::size_t dash = numbers.find('-');
  // With no dash, substr(0, npos) is the whole text, so "7" gives first = last = 7; "5-250" gives
  // 5 and 250, while "node" alone or "node -3" gives -1 and fails the check below.
  first = SmallNumber(Trimmed(std::string_view(numbers).substr(0, dash)));
  last = dash == std::string::npos ? first : SmallNumber(Trimmed(std::string_view(numbers).substr(dash + 1)));
  return first >= 1 && last >= first && last <= nodes::kNodeCount;
}

class Reader {
 public:
  explicit Reader(GameText& text) : t_(text) {}

  void Problem(int line, std::string text) { t_.problems.push_back({line, std::move(text)}); }

  // The key once per section: a second one is a problem.
  bool FirstTime(std::map<std::string, int>& seen, const IniEntry& e, const std::string& key) {
    // emplace leaves the first entry in place, so the problem names the line where the key was
    // first given.
    const auto [it, inserted] = seen.emplace(key, e.line);
    if (!inserted) Problem(e.line, "\"" + e.key + "\" is given twice in this section (first on line " + std::to_string(it->second) + ")");
    return inserted;
  }

  std::optional<GivenSetting> Value(const IniEntry& e, int node) {
    // The node number lets DecodeValue give each node its own value; settings and file bytes pass
    // 0. The problem goes on the line DecodeValue reports.
    const DecodedValue v = DecodeValue(e.parts, node);
    if (!v.error.empty()) {
      Problem(v.line, "\"" + e.key + "\": " + v.error);
      return std::nullopt;
    }
    return GivenSetting{v.bytes, e.line};
  }

  // A plain word value (no continuation).
  std::string Word(const IniEntry& e) { return e.parts.size() == 1 ? Lower(e.parts.front().text) : std::string("\n"); }

  void Export(const IniSection& s) {
    std::map<std::string, int> seen;
    for (const IniEntry& e : s.entries) {
      const std::string key = Lower(e.key);
      if (key != "format") {
        Problem(e.line, "unknown key \"" + e.key + "\" in [export] (it takes: format)");
        continue;
      }
      // A duplicate is told by FirstTime and its value is not checked again.
      if (FirstTime(seen, e, key) && Word(e) != std::to_string(kFormat))
        Problem(e.line, "format " + e.parts.front().text + " is not one this bh_setup reads (it reads format " +
                            std::to_string(kFormat) + ")");
    }
  }

  void Settings(const IniSection& s) {
    t_.has_settings = true;
    t_.settings_line = s.line;
    std::map<std::string, int> seen;
    for (const IniEntry& e : s.entries) {
      const int n = SettingOfKey(Lower(e.key));
      if (n == 0) {
        Problem(e.line, "unknown setting \"" + e.key + "\" (settings are 1 to 14, by number, name or both: \"5 " +
                            SettingKey(5) + "\")");
        continue;
      }
      // The seen key is the setting's number, so "5" and "5 name" in one section count as the same
      // setting given twice.
      if (!FirstTime(seen, e, std::to_string(n))) continue;
      // Setting n is stored at index n - 1; a value that fails to decode leaves the slot as it
      // was.
      if (auto v = Value(e, 0)) t_.settings[static_cast<std::size_t>(n - 1)] = std::move(v);
      if (n == 11) t_.setting11_line = e.line;
    }
  }

  void ConfigFile(const IniSection& s) {
    std::map<std::string, int> seen;
    for (const IniEntry& e : s.entries) {
      const std::string key = Lower(e.key);
      if (key != "bytes" && key != "layout") {
        Problem(e.line, "unknown key \"" + e.key + "\" in [BRIMVALE.CFG] (it takes: layout, bytes)");
        continue;
      }
      if (!FirstTime(seen, e, key)) continue;
      if (key == "bytes") {
        t_.config_bytes = Value(e, 0);
        if (!t_.config_bytes) t_.config_bytes = GivenSetting{};  // told already; nothing is written
      } else if (Word(e) == "current" || Word(e) == "older") {
        t_.older_layout = Word(e) == "older";
        t_.layout_line = e.line;
      } else {
        Problem(e.line, "layout is current or older");
      }
    }
  }

  void Table(const IniSection& s) {
    t_.has_table_section = true;
    t_.table_line = s.line;
    std::map<std::string, int> seen;
    for (const IniEntry& e : s.entries) {
      const std::string key = Lower(e.key);
      if (key != "table" && key != "records" && key != "after") {
        Problem(e.line, "unknown key \"" + e.key + "\" in [DOORINFO.DAT] (it takes: table, records, after)");
        continue;
      }
      if (!FirstTime(seen, e, key)) continue;
      if (key == "table") {
        const std::string w = Word(e);
        if (w == "present") t_.table = TableState::kPresent;
        else if (w == "missing") t_.table = TableState::kMissing;
        else if (w == "not-read") t_.table = TableState::kNotRead;
        else Problem(e.line, "table is present, missing or not-read");
      } else if (key == "records") {
        // Only a plain whole number from 0 to kNodeCount is taken.
        const int n = SmallNumber(Word(e));
        if (n < 0 || n > nodes::kNodeCount) {
          Problem(e.line, "records is a number of records from 0 to " + std::to_string(nodes::kNodeCount));
        } else {
          t_.records = n;
          t_.records_line = e.line;
        }
      } else {
        // A value that fails to decode leaves after unset.
        t_.after = Value(e, 0);
      }
    }
  }

  void Node(const IniSection& s, int first, int last) {
    // Every node in the range is checked before any is marked, so with [node 1-10] first, [node
    // 5-20] is told once at its own line and none of its keys are read or its nodes marked.
    for (int n = first; n <= last; ++n) {
      const int before = t_.node_line[static_cast<std::size_t>(n - 1)];
      if (before != 0) {
        Problem(s.line, "node " + std::to_string(n) + " is in the section on line " + std::to_string(before) +
                            " too: node sections may not overlap");
        return;
      }
    }
    for (int n = first; n <= last; ++n) t_.node_line[static_cast<std::size_t>(n - 1)] = s.line;
    // Only the first node section's line is kept; it alone makes GivesTable true without a
    // [DOORINFO.DAT] section.
    if (t_.first_node_line == 0) t_.first_node_line = s.line;
    std::map<std::string, int> seen;
    for (const IniEntry& e : s.entries) {
      const std::string key = Lower(e.key);
      const int column = ColumnOfKey(key);
      if (column < 0 && key != "record") {
        Problem(e.line, "unknown key \"" + e.key + "\" in a node section (it takes: port, irq, folder, record)");
        continue;
      }
      if (!FirstTime(seen, e, key)) continue;
      // A record's bytes can go to one node only, so a record key in [node 5-6] is told and
      // skipped.
      if (key == "record" && first != last) {
        Problem(e.line, "a record's bytes belong to one node: [node " + std::to_string(first) + "]");
        continue;
      }
      for (int n = first; n <= last; ++n) {
        // Each node decodes the value with its own number, so one folder value can give each node
        // of [node 1-3] its own folder; the first node whose value fails ends the loop, so a key
        // yields at most one decode problem.
        const DecodedValue v = DecodeValue(e.parts, n);
        if (!v.error.empty()) {
          Problem(v.line, "\"" + e.key + "\": " + v.error);
          break;
        }
        GivenNode& node = t_.nodes[static_cast<std::size_t>(n - 1)];
        if (key == "record") {
          // A record of the wrong length is told and not stored for the node.
          if (v.bytes.size() != static_cast<std::size_t>(nodes::kNodeRecordLength)) {
            Problem(e.line, "a record is " + std::to_string(nodes::kNodeRecordLength) + " bytes, this one " +
                                std::to_string(v.bytes.size()));
            break;
          }
          node.record = GivenSetting{v.bytes, e.line};
        } else {
          node.columns[static_cast<std::size_t>(column)] = GivenSetting{v.bytes, e.line};
        }
      }
    }
  }

 private:
  GameText& t_;
};

}  // namespace

GameText ReadGameText(const IniFile& file) {
  GameText text;
  Reader reader(text);
  // The parser's problems come first, ahead of those about the file's meaning.
  for (const LineProblem& p : file.problems) text.problems.push_back(p);
  std::map<std::string, int> sections;
  for (const IniSection& s : file.sections) {
    if (s.line == 0) {
      for (const IniEntry& e : s.entries) reader.Problem(e.line, "\"" + e.key + "\" is outside any [section]");
      continue;
    }
    const std::string name = Lower(Trimmed(s.name));
    int first = 0, last = 0;
    bool is_node = false;
    // Node sections are tried before the fixed names and never enter `sections`, so several node
    // sections may be given.
    const bool node_ok = NodeSection(name, first, last, is_node);
    if (is_node) {
      if (node_ok)
        reader.Node(s, first, last);
      else
        reader.Problem(s.line, "[" + s.name + "]: node numbers are 1 to " + std::to_string(nodes::kNodeCount) +
                                   ", one (node 7) or a range (node 5-250)");
      continue;
    }
    const bool known = name == "export" || name == "settings" || name == "brimvale.cfg" || name == "doorinfo.dat";
    if (!known) {
      reader.Problem(s.line, "unknown section [" + s.name +
                                 "] (the sections are export, settings, BRIMVALE.CFG, DOORINFO.DAT, node N, node A-B)");
      continue;
    }
    // A repeated named section is told with the first one's line, and its keys are not read.
    const auto [it, inserted] = sections.emplace(name, s.line);
    if (!inserted) {
      reader.Problem(s.line, "[" + s.name + "] again (first on line " + std::to_string(it->second) + ")");
      continue;
    }
    if (name == "export") reader.Export(s);
    if (name == "settings") reader.Settings(s);
    if (name == "brimvale.cfg") reader.ConfigFile(s);
    if (name == "doorinfo.dat") reader.Table(s);
  }
  return text;
}

}  // namespace script
