// CallTrace: the chain of active program functions, innermost last.
//
// Every screen and dialogue enters its name on entry (ActiveFunction) and
// leaves it on return, so the context help can look for a chapter from the
// innermost active function outwards.
#pragma once

#include <string>
#include <vector>

namespace vok {

class CallTrace {
 public:
  void push(std::string name) { names_.push_back(std::move(name)); }
  void pop() {
    if (!names_.empty()) {
      names_.pop_back();
    }
  }
  // Innermost first.
  std::vector<std::string> innermostFirst() const { return {names_.rbegin(), names_.rend()}; }
  std::string innermost() const { return names_.empty() ? std::string() : names_.back(); }
  std::size_t depth() const { return names_.size(); }

 private:
  std::vector<std::string> names_;
};

class ActiveFunction {
 public:
  ActiveFunction(CallTrace& trace, std::string name) : trace_(trace) {
    trace_.push(std::move(name));
  }
  ~ActiveFunction() { trace_.pop(); }
  ActiveFunction(const ActiveFunction&) = delete;
  ActiveFunction& operator=(const ActiveFunction&) = delete;

 private:
  CallTrace& trace_;
};

}  // namespace vok
