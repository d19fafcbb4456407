#pragma once
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// Pushes an item onto a stack for the length of a scope.
template <class T>
class ScopedPush {
 public:
  ScopedPush(std::vector<T>& stack, T item) : stack_(stack) { stack_.push_back(std::move(item)); }
  ~ScopedPush() { stack_.pop_back(); }
  ScopedPush(const ScopedPush&) = delete;
  ScopedPush& operator=(const ScopedPush&) = delete;

 private:
  std::vector<T>& stack_;
};

// The modules of a chain, each leading to the next, and `last` after them where one is given:
// "a -> b -> c".
template <class It>
std::string chainText(It first, It end, std::string_view last = {}) {
  std::string chain;
  for (; first != end; ++first) chain += (chain.empty() ? "" : " -> ") + std::string(*first);
  if (!last.empty()) chain += (chain.empty() ? "" : " -> ") + std::string(last);
  return chain;
}

// Where `module` is on `stack` (the modules being worked on, outermost first) already, the
// cycle it closes: "a -> b -> a".
inline std::optional<std::string> cycleThrough(const std::vector<std::string>& stack,
                                               std::string_view module) {
  auto it = std::find(stack.begin(), stack.end(), module);
  if (it == stack.end()) return std::nullopt;
  return chainText(it, stack.end(), module);
}

}  // namespace pb
