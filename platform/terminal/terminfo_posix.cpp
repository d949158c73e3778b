/*
 * Wraps the curses terminfo calls: setupterm loads a description, then string, number, flag and
 * parameterised lookups read from it, with "$<n>" delay padding removed.
 */
#include "platform/terminal/terminfo.h"

#include <term.h>

#include <cstring>

namespace platform {
namespace {

// Skips each "$<" through its closing '>'; a "$<" with no '>' is copied as is, and null gives an
// empty string.
std::string StripPadding(const char* s) {
  std::string out;
  if (!s) return out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

bool TerminfoSetup(const char* term, int fd, int& err) {
  TERMINAL* previous = cur_term;
  err = 1;
  if (setupterm(term, fd, &err) != 0) return false;
  // Frees the replaced description only once setupterm has installed another.
  if (previous && previous != cur_term) del_curterm(previous);
  return true;
}

std::string TerminfoString(const char* cap) {
  char* s = tigetstr(cap);
  // (char*)-1 marks a name that is not a string capability.
  if (s == reinterpret_cast<char*>(-1)) return {};
  return StripPadding(s);
}

int TerminfoNumber(const char* cap) {
  int n = tigetnum(cap);
  // Both negative results, absent and not numeric, become -1.
  return n < 0 ? -1 : n;
}

bool TerminfoFlag(const char* cap) { return tigetflag(cap) > 0; }

std::string TerminfoParam(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  return StripPadding(tiparm(format.c_str(), a, b));
}

}  // namespace platform
