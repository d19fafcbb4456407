#include "nearest.h"

#include <algorithm>
#include <cctype>

namespace pb {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits between a and b, in tenths: an insertion, deletion, substitution or swap of two
// neighbours costs 10, a letter in the other case 1.
std::size_t distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> d((n + 1) * (m + 1));
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = 10 * i;
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = 10 * j;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      std::size_t sub = a[i - 1] == b[j - 1] ? 0 : lower(a[i - 1]) == lower(b[j - 1]) ? 1 : 10;
      std::size_t best = std::min({at(i - 1, j) + 10, at(i, j - 1) + 10, at(i - 1, j - 1) + sub});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        best = std::min(best, at(i - 2, j - 2) + 10);
      at(i, j) = best;
    }
  return at(n, m);
}

}  // namespace

std::vector<std::string> nearestNames(std::string_view word, const std::vector<std::string>& candidates,
                                      std::size_t most) {
  const std::size_t limit = 10 * std::max<std::size_t>(2, word.size() / 3) + 9;  // case slips on top
  std::vector<std::pair<std::size_t, std::size_t>> scored;  // distance, index
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string& c = candidates[i];
    if (c == word) continue;
    std::size_t best = distance(word, c);
    if (auto dot = c.rfind('.'); dot != std::string::npos && word.find('.') == std::string_view::npos)
      best = std::min(best, distance(word, std::string_view(c).substr(dot + 1)));
    if (best <= limit) scored.push_back({best, i});
  }
  std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Only those about as near as the nearest: a slip of case beats any other spelling.
  std::vector<std::string> out;
  for (auto& [score, i] : scored) {
    if (out.size() == most || score >= scored.front().first + 10) break;
    if (std::find(out.begin(), out.end(), candidates[i]) == out.end()) out.push_back(candidates[i]);
  }
  return out;
}

std::string listOf(const std::vector<std::string>& names, std::string_view quote) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) s += i + 1 == names.size() ? " and " : ", ";
    s += std::string(quote) + names[i] + std::string(quote);
  }
  return s;
}

std::string didYouMean(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string s = listOf(names);
  if (auto last = s.rfind(" and "); last != std::string::npos) s.replace(last, 5, " or ");
  return "; did you mean " + s + "?";
}

}  // namespace pb
