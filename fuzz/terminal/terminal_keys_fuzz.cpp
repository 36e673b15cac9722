// Fuzz target: any bytes as the terminal's input. The terminal platform
// opens on a pipe, as it opens on a real terminal, and the bytes come out
// as keys through the same path the program reads them by. Every key must
// be one the program knows, no more keys than bytes may come (mouse keys
// aside), the reads must never wait, and bytes that hold neither Esc nor a
// non-ASCII byte must come out one key each, unchanged.
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "terminal/terminal_platform.h"

namespace {

struct Harness {
  int writeEnd = -1;
  std::unique_ptr<vok::TerminalPlatform> platform;
  int mouseKeys = 0;
};

Harness* harness() {
  static Harness* h = [] {
    auto* made = new Harness;
    int fds[2];
    if (::pipe(fds) != 0) {
      std::abort();
    }
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // No read may block on the pipe: a cut key sequence or mouse report
    // ends at once instead.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    made->writeEnd = fds[1];
    // A pipe has no size: the terminal is taken as 80 x 25.
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    vok::TerminalOptions options;
    options.streams.in = ::fdopen(fds[0], "r");
    options.streams.out = std::fopen("/dev/null", "w");
    const char* term = std::getenv("VOK_FUZZ_TERM");
    options.streams.term = term != nullptr ? term : "xterm-256color";
    options.streams.requireTerminal = false;
    std::string error;
    made->platform = vok::TerminalPlatform::open(std::move(options), error);
    if (!made->platform) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    // All of a sequence or mouse report is in the pipe at once; waiting for
    // the rest of a cut one only costs time.
    set_escdelay(0);
    vok::Keyboard& keyboard = made->platform->keyboard();
    made->platform->mouse().swapHandler([made, &keyboard] {
      if (keyboard.pushIfEmpty(vok::key::kReturn)) {
        ++made->mouseKeys;
      }
    });
    return made;
  }();
  return h;
}

bool knownKey(int k) {
  return (k >= 1 && k <= 255) || k == vok::key::kShiftTab || (k >= vok::key::kF10 && k <= -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;  // more than the pipe holds at once
  }
  Harness& h = *harness();
  if (size > 0 && ::write(h.writeEnd, data, size) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  h.mouseKeys = 0;
  vok::Keyboard& keyboard = h.platform->keyboard();
  std::vector<int> keys;
  // A read that only looks; each one takes at least one byte or ends it.
  for (std::size_t reads = 0; reads <= size + 1; ++reads) {
    int k = keyboard.inkey();
    if (k == 0) {
      break;
    }
    if (!knownKey(k)) {
      std::fprintf(stderr, "unknown key %d\n", k);
      std::abort();
    }
    keys.push_back(k);
  }
  if (keys.size() > size + static_cast<std::size_t>(h.mouseKeys)) {
    std::fprintf(stderr, "%zu keys from %zu bytes\n", keys.size(), size);
    std::abort();
  }
  if (keyboard.inkey() != 0) {
    std::fprintf(stderr, "keys still coming after %zu reads\n", keys.size());
    std::abort();
  }
  bool plain = true;
  std::vector<int> expected;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x1B || data[i] >= 0x80) {
      plain = false;
      break;
    }
    if (data[i] != 0) {
      expected.push_back(data[i] == 0x7F ? vok::key::kBackspace : data[i]);
    }
  }
  if (plain && keys != expected) {
    std::fprintf(stderr, "plain bytes gave other keys\n");
    std::abort();
  }
  return 0;
}
