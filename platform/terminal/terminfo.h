// The few terminfo calls the terminal back end makes, kept in one file: <term.h> defines a
// macro for every capability name (cr, bold, lines ...), which must not leak elsewhere.
#pragma once

#include <string>

namespace platform {

// Loads the description of `term` for the terminal on fd. err as setupterm reports it:
// 0 unknown terminal type, -1 no terminfo database.
bool TerminfoSetup(const char* term, int fd, int& err);
// A string capability with delay padding ($<n>) removed; empty when absent.
std::string TerminfoString(const char* cap);
int TerminfoNumber(const char* cap);  // -1 when absent
bool TerminfoFlag(const char* cap);
// A parameterised string (cup, Ss, setaf ...) filled in; padding removed.
std::string TerminfoParam(const std::string& format, int a, int b = 0);

}  // namespace platform
