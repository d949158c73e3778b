// What the setup program's services keep for one run: the screen and its back end, the
// field editor's memory, the open files with FileError, and where the screen library was
// found. Operations that need more than one of them take this record.
#pragma once

#include "services/field_edit.h"
#include "services/files.h"
#include "services/screen_lib.h"
#include "services/text_screen.h"

namespace services {

struct Services {
  TextScreen screen;
  FieldEditor editor;
  FileServices files;
  ScreenLibrary library;
};

}  // namespace services
