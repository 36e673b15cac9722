// Keyboard: the key queue, the wait for keys and the program-wide key
// handler table.
//
// Keys come from a KeySource (the terminal, or a script in tests) into the
// keyboard buffer. Reading takes the buffer first. Waits run on the Clock,
// so a test's 30-second wait costs nothing. Handlers are not run by the
// plain reads here: the waiting widgets (field entry, pick list, viewer)
// look a read key up in the handler table and run its handler instead of
// handling the key themselves.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/trace.h"

namespace vok {

// Where typed keys come from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key: at most `timeout` seconds when given, else for
  // ever. nullopt when the time ran out. A zero timeout only looks.
  // A source that runs the mouse handler during the wait returns nullopt
  // right after it; the key the handler placed is then in the Keyboard's
  // buffer, which the Keyboard looks at again.
  virtual std::optional<int> read(std::optional<double> timeout) = 0;
};

// What a key handler is told: the function in which the key was pressed,
// its line and the variable being edited ("" when none).
struct HandlerCall {
  std::string function;
  int line = 0;
  std::string variable;
};
using KeyHandler = std::function<void(const HandlerCall&)>;

// Program-wide settings of the form-field entry.
struct EntrySettings {
  bool insert = false;        // insert mode (toggled with Ins)
  bool exitOnUpDown = false;  // Up and Down end an entry
  bool statusLine = false;    // the insert indicator on row 0
};

class Keyboard {
 public:
  Keyboard(KeySource& source, Clock& clock) : source_(source), clock_(clock) {}

  // Takes a key without waiting; 0 when none is there.
  int inkey();
  // Waits up to `seconds` for a key; 0 when none came. seconds <= 0 waits
  // for ever (as INKEY(0) does).
  int inkey(double seconds);
  // Waits for ever.
  int waitKey();
  // The next key without taking it; 0 when none is waiting.
  int nextKey();
  // The last key taken by any read.
  int lastKey() const { return last_; }
  void setLastKey(int k) { last_ = k; }

  // Empties the buffer, then places the keys into it.
  void putKeys(const std::vector<int>& keys);
  void putKey(int k) { putKeys({k}); }
  // Places a key only when nothing is waiting (the mouse); false otherwise.
  bool pushIfEmpty(int k);
  // Discards every waiting key, also those typed ahead.
  void discard();
  bool waiting();

  // The handler table.
  bool hasHandler(int k) const { return handlers_.count(k) != 0; }
  KeyHandler handler(int k) const;
  void setHandler(int k, KeyHandler h);  // an empty handler removes the entry
  KeyHandler takeHandler(int k);         // removes and returns it
  // Runs the handler of key k, if it has one; true when one ran. The key's
  // handler is run with the key held out of the table, so pressing it again
  // inside the handler does not recurse.
  bool dispatch(int k, const HandlerCall& call);

  // What the program does when it is asked to end from outside (its
  // terminal hung up, a termination signal): keep what must not be lost,
  // as a normal end would. The platform runs it once, from a read of keys
  // and not from the signal, right before the process ends; an empty hook
  // removes it.
  void setEndHook(std::function<void()> hook) { endHook_ = std::move(hook); }
  void runEndHook() {
    if (std::function<void()> hook = std::move(endHook_)) {
      endHook_ = nullptr;
      hook();
    }
  }

  // The active functions a handler is told about, and the entry settings
  // that last from one field entry to the next: both belong to reading keys.
  CallTrace& trace() { return trace_; }
  EntrySettings& entry() { return entry_; }

 private:
  std::optional<int> take(std::optional<double> timeout);

  KeySource& source_;
  Clock& clock_;
  std::deque<int> buffer_;
  std::map<int, KeyHandler> handlers_;
  int last_ = 0;
  std::function<void()> endHook_;
  CallTrace trace_;
  EntrySettings entry_;
};

}  // namespace vok
