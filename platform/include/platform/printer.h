// Printer: the line printer as the program sees it (a ready test and text
// output, code page 437 bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vok {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual bool ready() = 0;
  // Adds text to the current job; returns false when it could not be sent.
  virtual bool write(std::string_view cp437) = 0;
  // Ends the current job and hands it to the printer.
  virtual bool finish() = 0;
};

// Captures what was printed (tests, and machines without a printer).
class CapturedPrinter : public Printer {
 public:
  bool ready() override { return isReady; }
  bool write(std::string_view cp437) override {
    current.append(cp437);
    return isReady;
  }
  bool finish() override {
    jobs.push_back(current);
    current.clear();
    return isReady;
  }
  bool isReady = true;
  std::string current;
  std::vector<std::string> jobs;
};

}  // namespace vok
