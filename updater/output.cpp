#include "output.h"

#include <cerrno>
#include <unistd.h>

#include "common/visible_text.h"

void PutText(Output& out, std::string_view text) { out.pending.append(text); }

void PutLine(Output& out, std::string_view text) {
  common::AppendVisibleText(out.pending, text);
  out.pending.append("\r\n");
}

bool FlushOutput(Output& out) {
  std::size_t done = 0;
  while (done < out.pending.size()) {
    const ssize_t n = write(out.fd, out.pending.data() + done, out.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.failed = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  out.pending.clear();
  return !out.failed;
}
