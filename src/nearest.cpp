#include "nearest.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "picturebook/layout_error.h"
#include "utf8.h"

namespace pb {

namespace {

// ASCII letters in lower case (names are compared byte by byte, as the "C" locale does).
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits between a and b, in tenths: an insertion, deletion, substitution or swap of two
// neighbours costs 10, a letter in the other case 1; anything above `limit` is limit + 1.
// Every insertion or deletion costs 10, so only the cells within limit / 10 of the diagonal
// can lie on a path within the limit: the rows are worked out across that band alone, and
// the work stops once two rows in a row pass the limit.
std::size_t distance(std::string_view a, std::string_view b, std::size_t limit,
                     std::vector<std::size_t>& rows) {
  const std::size_t n = a.size(), m = b.size(), over = limit + 1;
  if ((n > m ? n - m : m - n) * 10 > limit) return over;
  const std::size_t band = limit / 10;
  rows.assign(3 * (m + 1), over);
  std::size_t* before = rows.data();     // row i - 2
  std::size_t* prev = before + (m + 1);  // row i - 1
  std::size_t* cur = prev + (m + 1);     // row i
  for (std::size_t j = 0; j <= std::min(m, band); ++j) prev[j] = 10 * j;
  std::size_t prevMin = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t lo = i > band ? i - band : 1, hi = std::min(m, i + band);
    cur[lo - 1] = lo == 1 ? 10 * i : over;
    if (hi < m) cur[hi + 1] = over;
    std::size_t rowMin = cur[lo - 1];
    for (std::size_t j = lo; j <= hi; ++j) {
      std::size_t sub = a[i - 1] == b[j - 1] ? 0 : lower(a[i - 1]) == lower(b[j - 1]) ? 1 : 10;
      std::size_t best = std::min({prev[j] + 10, cur[j - 1] + 10, prev[j - 1] + sub});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1]))
        best = std::min(best, before[j - 2] + 10);
      cur[j] = std::min(best, over);
      rowMin = std::min(rowMin, cur[j]);
    }
    if (rowMin > limit && prevMin > limit) return over;
    prevMin = rowMin;
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return std::min(prev[m], over);
}

// The letters of a word, case aside, counted: every edit but a swap or a slip of case adds
// a letter to one side of two words or takes one away, so the letters one word has beyond
// the other are no more than the edits between them. Cheaper than the edits themselves, it
// rules out most candidates first.
class Letters {
 public:
  explicit Letters(std::string_view word) : size_(word.size()) {
    for (char c : word) ++count_[static_cast<unsigned char>(lower(c))];
  }
  // At most the edits between the word and `other`, in tenths.
  std::size_t below(std::string_view other) {
    std::size_t beyond = 0;  // letters of `other` that the word lacks
    for (char c : other)
      if (count_[static_cast<unsigned char>(lower(c))]-- <= 0) ++beyond;
    for (char c : other) ++count_[static_cast<unsigned char>(lower(c))];
    const std::size_t lacking =
        size_ - (other.size() - beyond);  // letters of the word that `other` lacks
    return 10 * std::max(beyond, lacking);
  }

 private:
  std::size_t size_;
  std::array<int, 256> count_{};
};

// The edits between the word and another, case aside: one for each insertion, deletion,
// substitution or swap of neighbours, as `distance` counts them in tens but with a letter in
// the other case the same letter. So ten times these are at most `distance`, and exactly it
// where no letter of the other word is one of the word's in the other case (`clashes`). They
// are worked out for 64 letters of the word at once, a column of the edits' table in a few
// operations on each 64 bits (Myers' bit-vector algorithm, with Hyyrö's swaps of neighbours).
class Edits {
 public:
  explicit Edits(std::string_view word) : size_(word.size()), blocks_((size_ + 63) / 64) {
    for (std::size_t i = 0; i < size_; ++i) {
      at_[static_cast<unsigned char>(lower(word[i]))][i / 64] |= std::uint64_t{1} << (i % 64);
      has_[static_cast<unsigned char>(word[i])] = true;
    }
  }

  // Whether a letter of `other` stands in the word in the other case.
  bool clashes(std::string_view other) const {
    for (char c : other) {
      const char l = lower(c), u = l >= 'a' && l <= 'z' ? static_cast<char>(l - 'a' + 'A') : l;
      if (l != u && has_[static_cast<unsigned char>(c == l ? u : l)]) return true;
    }
    return false;
  }

  std::size_t operator()(std::string_view other) const {
    if (size_ == 0) return other.size();
    // Of the column of each letter of `other`, for each letter of the word (a bit): whether
    // the edits grow (vp) or shrink (vn) by one from the row above, whether they are those
    // one row up and one column left (d0), and whether the word's letter is the column's
    // (eq); d0 and eq are kept from the column before for the swaps. hp and hn are the same
    // as vp and vn from the column before to this one.
    Block vp, vn{}, d0{}, eq{};
    vp.fill(~std::uint64_t{0});
    std::size_t edits = size_;
    const std::uint64_t last = std::uint64_t{1} << ((size_ - 1) % 64);
    for (char c : other) {
      const Block& match = at_[static_cast<unsigned char>(lower(c))];
      std::uint64_t carry = 0, hpIn = 1, hnIn = 0, swapIn = 0;  // row 0 grows by one a column
      for (std::size_t b = 0; b < blocks_; ++b) {
        const std::uint64_t x = match[b];
        // A swap: the word's letter is the column before's, the letter above it this one's,
        // and the edits grew along the diagonal before.
        const std::uint64_t swapped = ~d0[b] & x;
        const std::uint64_t swap = ((swapped << 1) | swapIn) & eq[b];
        swapIn = swapped >> 63;
        const std::uint64_t a = x & vp[b], sum = a + vp[b], total = sum + carry;
        carry = (sum < a) | (total < sum);
        const std::uint64_t zero = (total ^ vp[b]) | x | vn[b] | swap;
        const std::uint64_t hp = vn[b] | ~(zero | vp[b]), hn = vp[b] & zero;
        if (b + 1 == blocks_) edits = edits + ((hp & last) != 0) - ((hn & last) != 0);
        const std::uint64_t hps = (hp << 1) | hpIn, hns = (hn << 1) | hnIn;
        hpIn = hp >> 63;
        hnIn = hn >> 63;
        vp[b] = hns | ~(zero | hps);
        vn[b] = hps & zero;
        d0[b] = zero;
        eq[b] = x;
      }
    }
    return edits;
  }

 private:
  using Block = std::array<std::uint64_t, kLongestSuggested / 64>;
  static_assert(kLongestSuggested % 64 == 0);
  std::size_t size_, blocks_;
  std::array<Block, 256> at_{};  // of each letter, case aside, the word's letters that it is
  std::array<bool, 256> has_{};  // the word's letters as written
};

}  // namespace

std::vector<std::string> nearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates, std::size_t most,
                                      SuggestionBudget* budget) {
  // None where the least the search takes is more than is left (as it would end, with less
  // work); then the word's own tables.
  if (word.size() > kLongestSuggested ||
      (budget &&
       (!budget->covers(leastSearch(word, candidates.size())) || !budget->take(64 + word.size()))))
    return {};
  // The edits allowed, case slips on top; once a candidate is found, only those less than ten
  // farther than it may be suggested (below), and no farther one is worked out further.
  std::size_t limit = 10 * std::max<std::size_t>(2, word.size() / 3) + 9;
  std::vector<std::pair<std::size_t, std::size_t>> scored;  // distance, index
  Letters letters(word);
  const Edits folded(word);
  std::vector<std::size_t> rows;
  const bool dotted = word.find('.') != std::string_view::npos;
  const std::uint64_t blocks = std::max<std::uint64_t>(1, (word.size() + 63) / 64);
  bool cut = false;  // the budget ran out
  auto afford = [&](std::uint64_t units) {
    cut = cut || (budget && !budget->take(units));
    return !cut;
  };
  auto edits = [&](std::string_view c) {
    std::size_t d = c.size() > word.size() ? c.size() - word.size() : word.size() - c.size();
    if (10 * d > limit || !afford(c.size()) || letters.below(c) > limit) return limit + 1;
    if (!afford(c.size() * blocks)) return limit + 1;
    const std::size_t caseAside = 10 * folded(c);
    if (caseAside > limit) return limit + 1;
    if (!folded.clashes(c)) return caseAside;
    if (!afford(word.size() * (2 * (limit / 10) + 1))) return limit + 1;
    return distance(word, c, limit, rows);
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string& c = candidates[i];
    if (!afford(4 + c.size() / 64)) break;  // its last part found
    if (c == word) continue;
    std::size_t best = edits(c);
    if (auto dot = c.rfind('.'); dot != std::string::npos && !dotted)
      best = std::min(best, edits(std::string_view(c).substr(dot + 1)));
    if (best > limit) continue;
    scored.push_back({best, i});
    limit = std::min(limit, best + 9);
  }
  if (cut) return {};
  std::stable_sort(scored.begin(), scored.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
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
    s += std::string(quote) + shown(names[i]) + std::string(quote);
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
