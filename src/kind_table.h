#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>

namespace pb {

// Refuses `number` as no kind of the table whose first and last rows name `first` and `last`.
[[noreturn]] inline void refuseKind(int number, const char* what, const char* first,
                                    std::size_t lastIndex, const char* last) {
  throw std::invalid_argument("number " + std::to_string(number) + " is no " + what +
                              ": the kinds are 0 (`" + first + "`) to " +
                              std::to_string(lastIndex) + " (`" + last + "`)");
}

// The row of kind `k` in `table`: one row a kind in the order of the enumeration, each naming
// its kind (`name`). A number cast to the enumeration may be any int: one that has no row is
// refused with std::invalid_argument naming it (`what`: "node kind"), not read past the table
// (negative numbers wrap to the top of std::size_t).
template <class Row, std::size_t N, class Kind>
const Row& rowOfKind(const Row (&table)[N], Kind k, const char* what) {
  const auto i = static_cast<std::size_t>(k);
  if (i >= N) refuseKind(static_cast<int>(k), what, table[0].name, N - 1, table[N - 1].name);
  return table[i];
}

}  // namespace pb
