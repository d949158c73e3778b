// The sysop's drive map: which folder a DOS drive letter stands for.
#include "services/drive_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace services {
namespace {

TEST(DriveMap, FolderOfEachLetter) {
  struct Case {
    const char* map;
    char letter;
    std::optional<std::string> folder;
  };
  const std::optional<std::string> kNone = std::nullopt;
  const Case cases[] = {
      {"C=/srv/dosemu/c;D=/mnt/d", 'C', "/srv/dosemu/c"},
      {"C=/srv/dosemu/c;D=/mnt/d", 'D', "/mnt/d"},
      {"C=/srv/dosemu/c;D=/mnt/d", 'c', "/srv/dosemu/c"},  // the letter in either case
      {"c=/srv/dosemu/c", 'C', "/srv/dosemu/c"},
      {"C=/srv/dosemu/c;D=/mnt/d", 'E', kNone},             // not in the map: unreachable
      {"", 'C', kNone},
      {"C=", 'C', kNone},                                   // no folder
      {"C=/a;C=/b", 'C', "/a"},                             // the first entry counts
      {";;C=/a;", 'C', "/a"},                               // empty entries are passed over
      {"CD=/a;C=/b", 'C', "/b"},                            // not a letter and "="
      {"C:/a;C=/b", 'C', "/b"},
      {"1=/a", '1', kNone},                                 // only letters are drives
      {"C=relative/folder", 'C', "relative/folder"},        // taken as written
      {"C=/with blanks/and=equals", 'C', "/with blanks/and=equals"},
      {"C=/srv/c/", 'C', "/srv/c/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("map \"") + c.map + "\", letter " + c.letter);
    EXPECT_EQ(FolderOfDrive(c.map, c.letter), c.folder);
  }
}

}  // namespace
}  // namespace services
