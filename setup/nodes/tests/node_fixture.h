// The frame of the node table tests: a fresh current folder holding the node table's test
// library, and the program in its starting state on the in-memory console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "nodes/node_table.h"
#include "services/files.h"
#include "platform/console/memory_console.h"
#include "services/field_edit.h"
#include "services/text_screen.h"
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

class NodeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_ / "BRIMVALE.SLB", NodeTestLibraryBytes());
    ResetProgramState(console_);
  }
  void TearDown() override { ResetProgramState(console_); }

  void Keys(std::initializer_list<int> keys) { QueueKeys(console_, keys); }
  void Type(std::string_view text) { QueueText(console_, text); }
  void Repeat(int key, int times) {
    for (int i = 0; i < times; ++i) QueueKeys(console_, {key});
  }

  // True when every cell of the list line on `row` (columns 10 to 71) has `attribute`.
  static bool LineAttr(int row, int attribute) {
    for (int c = 10; c <= 71; ++c)
      if (AttrAt(row, c) != attribute) return false;
    return true;
  }

  CurrentTempFolder dir_{"nodes_test"};
  platform::MemoryConsole console_;
};

}  // namespace nodes_test
