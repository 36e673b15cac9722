#include "curses_input.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "terminal/key_decoder.h"
#include "terminal/mouse_report.h"

namespace vok {

TerminalEvent CursesInput::next(int timeoutMs) {
  TerminalEvent e;
  if (!session_.isOpen()) {
    // The session was given back: waits pass, and a wait for ever gets Esc
    // so that whatever still waits ends.
    if (timeoutMs < 0) {
      e.kind = TerminalEvent::kCharacter;
      e.code = 27;
    } else {
      ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    }
    return e;
  }
  if (session_.resized(false)) {
    e.kind = TerminalEvent::kResize;
    return e;
  }
  const auto start = std::chrono::steady_clock::now();
  interrupted_ = false;
  const int ch = pull(timeoutMs);
  const bool resumed = session_.resumed();
  if (resumed || session_.resized(interrupted_)) {
    if (ch != ERR) {
      putBack(ch);
    }
    e.kind = TerminalEvent::kResize;  // drawn anew after the stop or at the new size
    return e;
  }
  if (ch == ERR) {
    if (timeoutMs >= 0) {
      // A wait a signal broke off has not run out.
      const std::chrono::duration<double, std::milli> waited =
          std::chrono::steady_clock::now() - start;
      if (waited.count() < timeoutMs) {
        e.kind = TerminalEvent::kOther;
      }
      return e;
    }
    // For ever means for ever: an interrupted wait (a signal) is no
    // timeout. A terminal that is gone (end of input, hang-up) ends the
    // program as a hang-up signal does, with the terminal given back.
    pollfd p{session_.inputFd(), POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      ::raise(SIGHUP);
    }
    e.kind = TerminalEvent::kOther;
    return e;
  }
  if (ch == 0x1B) {
    if (std::optional<TerminalEvent> report = mouseReport()) {
      return *report;
    }
  }
  if (ch < KEY_MIN) {
    return character(ch);
  }
  e.kind = TerminalEvent::kKeyCode;
  e.code = static_cast<int>(ch);
  return e;
}

TerminalEvent CursesInput::character(int first) {
  TerminalEvent e;
  e.kind = TerminalEvent::kCharacter;
  if (!session_.utf8()) {
    e.code = first;  // a byte per character, taken as Latin-1
    return e;
  }
  terminal::Utf8Decoder decoder;
  terminal::Utf8Decoder::Result r = decoder.feed(static_cast<unsigned char>(first));
  // The rest of a character comes with its first byte.
  while (r.step == terminal::Utf8Decoder::Step::kMore) {
    int more = pull(0);
    if (more == ERR) {
      r = {terminal::Utf8Decoder::Step::kInvalid, 0, false};
      break;
    }
    if (more >= KEY_MIN) {
      putBack(more);
      r = {terminal::Utf8Decoder::Step::kInvalid, 0, false};
      break;
    }
    r = decoder.feed(static_cast<unsigned char>(more));
    if (r.again) {
      putBack(more);
    }
  }
  e.code = r.step == terminal::Utf8Decoder::Step::kCharacter ? static_cast<int>(r.c) : 0xFFFD;
  return e;
}

int CursesInput::pull(int timeoutMs) {
  if (!held_.empty()) {
    int ch = held_.front();
    held_.pop_front();
    return ch;
  }
  if (bytes_.empty() && !fill(timeoutMs)) {
    return ERR;
  }
  const terminal::KeySequences& table = session_.sequences();
  terminal::KeySequences::Match m = table.match(bytes_, true);
  // The rest of a key's sequence comes with its start; a lone Esc (or a
  // cut sequence) is taken as it is once curses' pause for keys is over.
  while (m.kind == terminal::KeySequences::Match::kIncomplete) {
    m = fill(get_escdelay()) ? table.match(bytes_, true) : table.match(bytes_, false);
  }
  int ch = static_cast<unsigned char>(bytes_[0]);
  if (m.kind == terminal::KeySequences::Match::kKey) {
    ch = m.code;
  }
  bytes_.erase(0, m.length);
  return ch;
}

// One read() takes whatever has come (a key's sequence, a mouse report, a
// paste), where curses would read byte by byte.
bool CursesInput::fill(int timeoutMs) {
  pollfd p{session_.inputFd(), POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0 && errno == EINTR) {
    interrupted_ = true;
  }
  if (ready <= 0 || (p.revents & POLLIN) == 0) {
    return false;
  }
  char block[4096];
  const ssize_t n = ::read(session_.inputFd(), block, sizeof block);
  if (n <= 0) {
    return false;  // the end of the input: seen by the caller's poll
  }
  bytes_.append(block, static_cast<std::size_t>(n));
  return true;
}

// curses has read what follows the Esc already, looking for a key it
// knows. A report's bytes come together; the pause curses allows inside a
// key's sequence is waited for each, no more, so a cut report ends soon.
std::optional<TerminalEvent> CursesInput::mouseReport() {
  int second = pull(0);
  if (second != '[') {
    if (second != ERR) {
      putBack(second);
    }
    return std::nullopt;
  }
  terminal::MouseReportDecoder decoder;
  int third = pull(0);
  if (third == ERR || third >= KEY_MIN || !decoder.begin(static_cast<unsigned char>(third))) {
    if (third != ERR) {
      putBack(third);
    }
    putBack(second);
    return std::nullopt;
  }
  const int gap = get_escdelay();
  TerminalEvent e;
  e.kind = TerminalEvent::kOther;
  while (true) {
    int ch = pull(gap);
    if (ch == ERR) {
      return e;  // cut short: dropped
    }
    if (ch >= KEY_MIN) {
      putBack(ch);
      return e;
    }
    terminal::MouseReportDecoder::Result r = decoder.feed(static_cast<unsigned char>(ch));
    if (r.step == terminal::MouseReportDecoder::Step::kMore) {
      continue;
    }
    if (r.again) {
      putBack(ch);
    }
    if (r.step == terminal::MouseReportDecoder::Step::kReport && session_.mouseTracking()) {
      e.kind = TerminalEvent::kPointer;
      e.pointer = r.report;
    }
    return e;
  }
}

}  // namespace vok
