// DOORINFO.DAT: 250 records of 46 bytes, one per node, and its editor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/services.h"

namespace nodes {

inline constexpr int kNodeCount = 250;
inline constexpr int kNodeRecordLength = 46;
inline constexpr std::string_view kNodeFileName = "DOORINFO.DAT";

// Three fixed-width text fields, blank-filled, no terminator.
struct NodeRecord {
  std::array<char, 4> PortAddress;
  std::array<char, 2> IrqLine;
  std::array<char, 40> DropFolder;
};

// The row painter's memory for the whole run: the line it painted last and its row.
struct NodePainter {
  std::string last_line;
  int last_row = 0;
};

// Creates folder + "DOORINFO.DAT" with the 250 default records, replacing any file of that
// name; a Stop when that fails.
services::MaybeStop CreateNodeTable(services::Services& services, std::string_view folder);

// The full-screen list editor over an existing node table file. `board` is the board
// software's name (setting 5 of the configuration): it decides the folder a node is offered
// when it has none. `opened` comes out false when the file could not be opened for reading
// and writing: the window is given back at once and LastFailureText says why. With
// `look_only` (another setup holds the game) the table is only read and no node is edited.
// A node written to a table that another program deleted or replaced meanwhile is not
// written there: the sysop is asked whether to write the table anew under its name.
services::MaybeStop EditNodeTable(services::Services& services, NodePainter& painter, std::string_view file_name,
                                  std::string_view board, bool look_only, bool& opened);

}  // namespace nodes
