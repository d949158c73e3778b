// CreateNodeTable: the default table, written whole or not at all.
#include <algorithm>

#include "node_fixture.h"

namespace nodes_test {
namespace {

using CreateTable = NodeFixture;

// Each record is 46 bytes: a 4-character port, a 2-character line and a 40-character folder, all
// blank-filled, so node n starts at offset (n - 1) × 46.
TEST_F(CreateTable, WritesTheDefaultRecordsByteForByte) {
  CreateNodeTable("");
  const std::string table = ReadFileBytes(dir_ / "DOORINFO.DAT").value_or("");
  ASSERT_EQ(table.size(), 250u * 46u);
  // Node 1: port "03F8", then the one-digit line "4" padded to two with a blank, then 40 blanks.
  EXPECT_EQ(table.substr(0, 46), "03F84 " + std::string(40, ' '));
  EXPECT_EQ(table.substr(46, 6), "02F83 ");
  EXPECT_EQ(table.substr(92, 6), "03E84 ");
  EXPECT_EQ(table.substr(138, 6), "02E83 ");
  // Offset 184 = 4 × 46 is node 5, the first without a COM port ("0000", "0 "); the last record,
  // node 250, must equal it.
  EXPECT_EQ(table.substr(184, 46), "00000 " + std::string(40, ' '));
  EXPECT_EQ(table.substr(table.size() - 46), table.substr(184, 46));
  EXPECT_EQ(table, DefaultNodeTableBytes());
}

TEST_F(CreateTable, ReplacesAnExistingTableOfAnySize) {
  // Empty, one record, exactly full and longer than full (20000 > 11500): a longer file must come
  // back cut to the default length.
  for (std::size_t size : {std::size_t{0}, std::size_t{46}, std::size_t{250 * 46}, std::size_t{20000}}) {
    SCOPED_TRACE(size);
    WriteFileBytes(dir_ / "DOORINFO.DAT", std::string(size, 'X'));
    CreateNodeTable("");
    EXPECT_EQ(ReadFileBytes(dir_ / "DOORINFO.DAT"), DefaultNodeTableBytes());
  }
  // Nothing else is left beside it (no temporary file).
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BRIMVALE.SLB", "DOORINFO.DAT"}));
}

TEST_F(CreateTable, FolderIsWrittenTheDosWay) {
  fs::create_directories(dir_ / "nodes" / "Main");
  // A folder typed with capitals and backslashes must find the mixed-case directories made above.
  CreateNodeTable("NODES\\MAIN\\");
  EXPECT_EQ(ReadFileBytes(dir_ / "nodes" / "Main" / "DOORINFO.DAT"), DefaultNodeTableBytes());
  EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
}

TEST_F(CreateTable, MissingFolderEndsTheProgramWithoutWriting) {
  CreateNodeTable("NOWHERE\\");
  ASSERT_TRUE(Stopped()) << "CreateNodeTable came back";
  // Status 0 is the value CreateNodeTable hands to FatalStop, not a success.
  EXPECT_EQ(LastStop()->status, 0);
  EXPECT_NE(LastStop()->message.find("node table not created"), std::string::npos) << LastStop()->message;
  EXPECT_FALSE(fs::exists(dir_ / "NOWHERE"));
  EXPECT_FALSE(fs::exists(dir_ / "DOORINFO.DAT"));
}

}  // namespace
}  // namespace nodes_test
