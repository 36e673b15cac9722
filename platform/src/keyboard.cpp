/*
 * Delivers key codes, from its own buffer first and from the input source when that is empty, and
 * keeps one handler per key. inkey and waitKey consume a key and note it in last_, while nextKey
 * and waiting only look ahead, moving a key from the source into the buffer. A result of 0 means
 * no key.
 */
#include "platform/keyboard.h"

namespace vok {

std::optional<int> Keyboard::take(std::optional<double> timeout) {
  if (buffer_.empty()) {
    auto k = source_.read(timeout);
    // A mouse handler may have placed a key while the source waited.
    if (k || buffer_.empty()) {
      return k;
    }
  }
  int k = buffer_.front();
  buffer_.pop_front();
  return k;
}

int Keyboard::inkey() {
  auto k = take(0.0);
  if (!k) {
    return 0;
  }
  last_ = *k;
  return *k;
}

int Keyboard::inkey(double seconds) {
  // Zero or less waits without end; the overload without an argument is the one that polls.
  if (seconds <= 0) {
    return waitKey();
  }
  // Fixed once, because take may return early without a key. Of 5 seconds with 2 already gone, the
  // next round waits only 3.
  double deadline = clock_.now() + seconds;
  while (true) {
    double left = deadline - clock_.now();
    if (left <= 0) {
      return 0;
    }
    auto k = take(left);
    if (k) {
      last_ = *k;
      return *k;
    }
  }
}

int Keyboard::waitKey() {
  while (true) {
    auto k = take(std::nullopt);
    if (k) {
      last_ = *k;
      return *k;
    }
  }
}

int Keyboard::nextKey() {
  if (buffer_.empty()) {
    auto k = source_.read(0.0);
    if (k) {
      buffer_.push_back(*k);
    } else if (buffer_.empty()) {
      return 0;
    }
  }
  return buffer_.front();
}

bool Keyboard::waiting() { return nextKey() != 0; }

void Keyboard::putKeys(const std::vector<int>& keys) {
  buffer_.clear();
  buffer_.insert(buffer_.end(), keys.begin(), keys.end());
}

bool Keyboard::pushIfEmpty(int k) {
  if (!buffer_.empty()) {
    return false;
  }
  buffer_.push_back(k);
  return true;
}

void Keyboard::discard() {
  // Until the source has nothing more, also no mouse event that would place
  // a key into the buffer.
  do {
    buffer_.clear();
  } while (source_.read(0.0) || !buffer_.empty());
}

KeyHandler Keyboard::handler(int k) const {
  auto it = handlers_.find(k);
  return it == handlers_.end() ? KeyHandler{} : it->second;
}

void Keyboard::setHandler(int k, KeyHandler h) {
  if (h) {
    handlers_[k] = std::move(h);
  } else {
    handlers_.erase(k);
  }
}

KeyHandler Keyboard::takeHandler(int k) {
  auto it = handlers_.find(k);
  if (it == handlers_.end()) {
    return {};
  }
  KeyHandler h = std::move(it->second);
  handlers_.erase(it);
  return h;
}

bool Keyboard::dispatch(int k, const HandlerCall& call) {
  auto it = handlers_.find(k);
  if (it == handlers_.end()) {
    return false;
  }
  // Taken out of the table while it runs, so a nested dispatch of the same key returns false
  // instead of entering the handler again.
  KeyHandler h = std::move(it->second);
  handlers_.erase(it);
  h(call);
  // Put it back unless the handler installed another for the key meanwhile.
  if (handlers_.count(k) == 0) {
    handlers_[k] = std::move(h);
  }
  return true;
}

}  // namespace vok
