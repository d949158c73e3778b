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

// The rules of the table without a screen, as the editor applies them.
// Node n's default record (COM1 to COM4 for nodes 1 to 4, no port for the others).
NodeRecord DefaultRecord(int node);
// The 250 default records, as CreateNodeTable writes them.
std::string DefaultTableBytes();
// The drop-file folder a board uses for a node when the sysop has set none ("" for boards
// without one): Wildcat and PCBoard, matched exactly.
std::string DefaultFolder(std::string_view board, std::int32_t node);
// A typed drop-file folder as the editor stores it: capitals, no blanks around it, ending in
// a backslash (cut to 40 characters when the field is filled).
std::string StoredFolder(std::string_view typed);
// Writes `table` as folder + "DOORINFO.DAT", whole or not at all; false, with the reason in
// the file services, when it could not be written.
bool WriteNodeTable(services::FileServices& files, std::string_view folder, std::string_view table);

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
