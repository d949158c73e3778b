// Loading a terminal's description from terminfo, once: everything the renderer prices or
// sends later is worked out here.
#include <cstdlib>

#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

std::string Str(const char* cap) { return TerminfoString(cap); }

// A parameterised string, with terminfo's own formatting of every value a frame can need
// where the string is not plain text around numbers.
ParamString Compile(const std::string& format) {
  ParamString p = CompileParamString(format);
  if (p.format.empty() || p.plain) return p;
  if (p.two) {
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) p.formatted.push_back(TerminfoParam(format, r, c));
  } else {
    for (int a = 0; a <= kScreenCols; ++a) p.formatted.push_back(TerminfoParam(format, a));
  }
  return p;
}

// Whatever the entry offers for a PC attribute, from a clean start each time.
std::string AttributeString(const TermCaps& caps, int attr) {
  const bool sixteen = caps.colors >= 16;
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  const bool bold = !sixteen && (fg & 8) != 0;
  std::string out = caps.sgr0;
  if (bold || (caps.colors == 0 && (fg & 8))) out += caps.bold;
  if (attr & 0x80) out += caps.blink;
  if (caps.colors >= 8 && !caps.setaf.empty()) {
    out += TerminfoParam(caps.setaf, sixteen ? AnsiColour(fg) : AnsiColour(fg & 7));
    out += TerminfoParam(caps.setab, AnsiColour(bg));
  } else if (caps.colors >= 8 && !caps.setf.empty()) {
    // setf/setb number the colours as DOS does.
    out += TerminfoParam(caps.setf, sixteen ? fg : fg & 7);
    out += TerminfoParam(caps.setb, bg);
  } else if (caps.colors == 0 && bg != 0) {
    out += caps.rev;
  }
  return out;
}

}  // namespace

bool LoadTermCaps(const char* term, int fd, TermCaps& caps, std::string& error) {
  int err = 0;
  const char* name = term ? term : std::getenv("TERM");
  if (!name || !*name) {
    error = "TERM is not set; set it to the type of this terminal (for example xterm-256color)";
    return false;
  }
  if (!TerminfoSetup(name, fd, err)) {
    error = err == 0 ? std::string("unknown terminal type '") + name +
                           "' (TERM): no terminfo entry for it; install the package ncurses-term, "
                           "or run with TERM=xterm-256color"
                     : "cannot read the terminfo database";
    return false;
  }
  caps = TermCaps{};
  caps.name = name;
  caps.cup = Str("cup");
  if (caps.cup.empty() || TerminfoFlag("hc")) {
    error = std::string("terminal type '") + name + "' cannot place the cursor; a full-screen terminal is needed";
    return false;
  }
  caps.home = Str("home");
  caps.hpa = Str("hpa");
  caps.vpa = Str("vpa");
  caps.cuf = Str("cuf");
  caps.cub = Str("cub");
  caps.cuu = Str("cuu");
  caps.cud = Str("cud");
  caps.cuf1 = Str("cuf1");
  caps.cub1 = Str("cub1");
  caps.cuu1 = Str("cuu1");
  caps.cud1 = Str("cud1");
  caps.cr = Str("cr");
  caps.clear = Str("clear");
  caps.el = Str("el");
  caps.ech = Str("ech");
  caps.bce = TerminfoFlag("bce");
  caps.sgr0 = Str("sgr0");
  caps.bold = Str("bold");
  caps.blink = Str("blink");
  caps.rev = Str("rev");
  caps.setaf = Str("setaf");
  caps.setab = Str("setab");
  caps.setf = Str("setf");
  caps.setb = Str("setb");
  caps.colors = TerminfoNumber("colors");
  if (caps.colors < 0) caps.colors = 0;
  caps.civis = Str("civis");
  caps.cnorm = Str("cnorm");
  caps.cvvis = Str("cvvis");
  caps.ss = Str("Ss");
  caps.se = Str("Se");
  caps.smam = Str("smam");
  caps.rmam = Str("rmam");
  caps.am = TerminfoFlag("am");
  caps.xenl = TerminfoFlag("xenl");
  // The Linux console has no Ss; its cursor size is ESC [ ? n c (cnorm sets the default).
  caps.linux_shape = caps.ss.empty() && caps.cnorm.find("\x1b[?0c") != std::string::npos;
  // Most entries are ECMA-48 underneath: then one combined SGR replaces several strings.
  caps.ansi_sgr = caps.colors >= 8 && TerminfoParam(caps.setaf, 1) == "\x1b[31m" &&
                  TerminfoParam(caps.setab, 4) == "\x1b[44m" && caps.bold == "\x1b[1m" && caps.blink == "\x1b[5m" &&
                  (caps.colors < 16 || TerminfoParam(caps.setaf, 9) == "\x1b[91m");
  caps.param.cup = Compile(caps.cup);
  caps.param.hpa = Compile(caps.hpa);
  caps.param.vpa = Compile(caps.vpa);
  caps.param.cuf = Compile(caps.cuf);
  caps.param.cub = Compile(caps.cub);
  caps.param.cuu = Compile(caps.cuu);
  caps.param.cud = Compile(caps.cud);
  caps.param.ech = Compile(caps.ech);
  caps.param.ss = Compile(caps.ss);
  if (!caps.ansi_sgr)
    for (int attr = 0; attr < 256; ++attr) caps.attribute_strings.push_back(AttributeString(caps, attr));
  SetGlyphs(caps);
  return true;
}

}  // namespace platform
