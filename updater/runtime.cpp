// trophix is built without exceptions (updater/CMakeLists.txt), so that none of the C++
// runtime's exception machinery (its unwinder, the terminate handler and what they call in
// the C library) is linked in, nor bound by the loader at every start. The runtime's few
// throwing points, which no part of trophix catches, end the run here instead: memory
// exhausted, or a string or table grown past its largest size. The run ends with status 1,
// like any failed update: the champion file is only ever replaced by a finished new one, and
// a temporary file left behind goes with the next run.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

#include "driver.h"
#include "platform/files/file_system.h"

namespace {

[[noreturn]] void Stop(std::string_view why) {
  const platform::SysFile error = platform::StandardFile(2);
  if (platform::IsOpen(error)) platform::WriteAll(error, why.data(), why.size());
  std::_Exit(updater::kExitFailed);
}

[[noreturn]] void OutOfMemory() { Stop("trophix: out of memory\n"); }

void* Allocate(std::size_t size) {
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  OutOfMemory();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

// The points where the standard library would throw (bits/functexcept.h, "support for
// -fno-exceptions"); these stand in for the runtime's own, which throw.
namespace std {
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_length_error(const char*) { OutOfMemory(); }
void __throw_logic_error(const char*) { Stop("trophix: internal error\n"); }
void __throw_out_of_range(const char*) { Stop("trophix: internal error\n"); }
void __throw_out_of_range_fmt(const char*, ...) { Stop("trophix: internal error\n"); }
void __throw_invalid_argument(const char*) { Stop("trophix: internal error\n"); }
}  // namespace std
