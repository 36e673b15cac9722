// What every print job of the program shares: the lines as they go to the
// printer, the wait for a printer that is not ready, and the message for a
// job it did not take.
#pragma once

#include <string_view>

#include "app/session.h"
#include "framed_box.h"
#include "platform/context.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/prompts.h"

namespace vok {

// How often the printer is asked again while the user waits for it.
inline constexpr double kPrinterPollSeconds = 1.0;
inline constexpr std::string_view kLeftMargin = "          ";  // ten columns
inline constexpr std::string_view kLineBreak = "\r\n";
inline constexpr std::string_view kFormFeed = "\f";

// The lines of one list as they go to the printer: a line break starts a
// line, and the first text on a line comes after the left margin.
class ListWriter {
 public:
  explicit ListWriter(Printer& printer) : printer_(printer) {}

  void lineBreak() {
    send(kLineBreak);
    atLineStart_ = true;
  }
  void text(std::string_view cp437) {
    if (atLineStart_) {
      send(kLeftMargin);
      atLineStart_ = false;
    }
    send(cp437);
  }
  // True once the printer refused some of the list.
  bool failed() const { return failed_; }

 private:
  void send(std::string_view bytes) {
    if (!failed_ && !printer_.write(bytes)) {
      failed_ = true;
    }
  }

  Printer& printer_;
  bool atLineStart_ = true;
  bool failed_ = false;
};

// Waits while the printer is not ready; false when the user gave up (Esc).
inline bool waitForPrinter(Context& ctx, const Session& s) {
  using namespace vok::literals;
  if (ctx.printer.ready()) {
    return true;
  }
  FramedBox box(ctx, {10, 15, 15, 63}, s.color(kColorMessage));
  H_CENTS(ctx, 11, "Der Drucker an LPT1 ist nicht betriebsbereit!"_cp);
  H_CENTS(ctx, 12, "Drucker einschalten oder Druckpapier nachlegen!"_cp);
  H_CENTS(ctx, 13, "Fertig:    <Return>"_cp);
  H_CENTS(ctx, 14, "Abbrechen: <Escape>"_cp);
  while (!ctx.printer.ready()) {
    int k = ctx.keyboard.inkey(kPrinterPollSeconds);
    if (k == key::kEsc) {
      return false;
    }
    if (k != 0) {
      ctx.keyboard.dispatch(k, {ctx.keyboard.trace().innermost(), 0, ""});
    }
  }
  return true;
}

// The printer was ready but lost the job on the way; `what` names it
// ("Die Vokabelliste").
inline void showNotPrinted(Context& ctx, const Session& s, TextView what) {
  using namespace vok::literals;
  FramedBox box(ctx, {10, 15, 15, 63}, s.color(kColorMessage));
  H_CENTS(ctx, 12, what + " konnte nicht"_cp);
  H_CENTS(ctx, 13, "an den Drucker gegeben werden!"_cp);
  waitForKey(ctx, 4);
}

}  // namespace vok
