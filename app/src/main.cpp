// The voktaris program: VOKTARIS on the real terminal.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/voktaris.h"
#include "dos/heimat.h"
#include "terminal/terminal_platform.h"

int main() {
  vok::TerminalOptions options;
  options.programPath = vok::executablePath();
  std::string error;
  auto terminal = vok::TerminalPlatform::open(std::move(options), error);
  if (!terminal) {
    std::cerr << error << "\n";
    return 1;
  }
  // The fatal start-up messages belong on the console, which the terminal
  // session covers: collect them and print them once it is given back.
  std::ostringstream console;
  vok::StartUp startUp;
  startUp.console = &console;
  int rc = vok::VOKTARIS(terminal->context(), startUp);
  terminal->close();
  std::cout << console.str() << std::flush;
  return rc;
}
