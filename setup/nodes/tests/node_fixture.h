// The frame of the node table tests: a fresh current folder holding the node table's test
// library, and the program in its starting state on the in-memory console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "nodes/node_table.h"
#include "testing/program_under_test.h"
#include "testing/setup_support.h"
#include "testing/support.h"

namespace nodes_test {

using namespace test_support;
using platform::KeyCode;
namespace key = services::key;

// The list line of a node as the editor draws it.
inline std::string NodeLine(int node, std::string_view record) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", node);
  return "  " + std::string(number) + " \xB3 " + std::string(record.substr(0, 4)) + " \xB3  " +
         std::string(record.substr(4, 2)) + " \xB3 " + std::string(record.substr(6, 40)) + " ";
}

class NodeFixture : public ::testing::Test, public ProgramUnderTest {
 protected:
  void SetUp() override { WriteFileBytes(dir_ / "BRIMVALE.SLB", NodeTestLibraryBytes()); }

  void Keys(std::initializer_list<int> keys) { QueueKeys(console, keys); }
  void Type(std::string_view text) { QueueText(console, text); }
  void Repeat(int key, int times) {
    for (int i = 0; i < times; ++i) QueueKeys(console, {key});
  }

  // True when every cell of the list line on `row` (columns 10 to 71) has `attribute`.
  bool LineAttr(int row, int attribute) {
    for (int c = 10; c <= 71; ++c)
      if (AttrAt(row, c) != attribute) return false;
    return true;
  }

  // The editor on `file` for a board of that name; `opened` as it says.
  void EditTable(std::string_view file, std::string_view board, bool& opened, bool look_only = false) {
    Record(nodes::EditNodeTable(Sv(), Program().node_painter, file, board, look_only, opened));
  }
  void CreateNodeTable(std::string_view folder) { Record(nodes::CreateNodeTable(Sv(), folder)); }

  CurrentTempFolder dir_{"nodes_test"};
};

}  // namespace nodes_test
