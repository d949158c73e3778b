// What the setup program's services keep for one run: the screen and its back end, the
// field editor's memory, the open files with FileError, and where the screen library was
// found. Operations that need more than one of them take this record.
#pragma once

#include <string>

#include "services/field_edit.h"
#include "services/files.h"
#include "services/text_screen.h"

namespace services {

// Where this run's screen library was found (services/screen_lib.h). It is looked up once: a
// folder of many files is not searched again on every help redraw.
struct ScreenLibrary {
  bool found = false;
  std::string folder;  // empty: the current folder; else the data folder
  std::string path;    // the file as spelled on disk
};

struct Services {
  TextScreen screen;
  FieldEditor editor;
  FileServices files;
  ScreenLibrary library;
};

}  // namespace services
