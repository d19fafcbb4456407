#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picturebook/limits.h"

namespace pb {

// Work that spelling suggestions may take, in the units nearestNames' time is counted in
// (below): a search that would go past what is left gives no names at all, and leaves none, so
// that every search after it gives none either. What a description's reading cost bounds the
// suggestions made about it (`forReading`): less time than reading it takes, however many of
// its names are misspelt.
class SuggestionBudget {
 public:
  explicit SuggestionBudget(std::uint64_t units) : left_(units) {}
  // For what reading `bytes` bytes of text holding `values` values (YAML values, keys of an
  // atlas) took: kSuggestionWorkPerByte a byte and kSuggestionWorkPerValue a value, and
  // kSuggestionWorkFloor.
  static SuggestionBudget forReading(std::uint64_t bytes, std::uint64_t values) {
    return SuggestionBudget(kSuggestionWorkPerByte * bytes + kSuggestionWorkPerValue * values +
                            kSuggestionWorkFloor);
  }
  // Takes `units`; false, and nothing left, where fewer than those are left.
  bool take(std::uint64_t units) {
    if (!covers(units)) return false;
    left_ -= units;
    return true;
  }
  // Whether `units` are left, taking none; false, and nothing left, where they are not: as a
  // search that would take at least those would end.
  bool covers(std::uint64_t units) {
    if (units > left_) {
      left_ = 0;
      refused_ = true;
    }
    return !refused_;
  }
  // Whether a search was refused: every one after it is.
  bool refused() const { return refused_; }

 private:
  std::uint64_t left_;
  bool refused_ = false;
};

// The candidates spelt nearest to `word`, nearest first (ties in the candidates' order), at
// most `most` of them, none an edit farther than the nearest and none farther than a third
// of the word's length (two edits for short words). Case counts less than any other edit,
// and a dotted candidate ("bedroom.TDoor") also matches by its last part ("tdoor"), so that
// module paths are found by their names. The time is, for each candidate, its length times
// the word's in blocks of 64 bytes (its edits from the word case aside, for 64 letters of the
// word at once), and where those leave it near enough while a letter of it is one of the
// word's in the other case, the word's length times the edits allowed as well; none for a word
// past kLongestSuggested. Those are the units taken from `budget`, where there is one, on top
// of 64 and the word's length for the word's own tables, four units for each candidate and one
// for each 64 bytes of it (its last part found), and its length for the letters it is first
// sifted by: where it runs out, no names (at once, where less is left than leastSearch).
std::vector<std::string> nearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t most = 3, SuggestionBudget* budget = nullptr);
// The least that nearestNames takes from a budget for `word` among `candidates` names: the
// word's tables and four units a candidate.
inline std::uint64_t leastSearch(std::string_view word, std::size_t candidates) {
  return 64 + word.size() + 4 * std::uint64_t{candidates};
}

// What the suggestions about one description have taken and told: one bound of work for all
// of them (its check's, its build's), and the answer of each search made within it, given again
// for nothing when the same search is made again (by a later check or create, or by the build
// and the check of one mistake). The description's searches come in an order that it fixes
// itself (the build's first), so that what each is told depends on the files alone. Past the
// bound nothing is kept, and a search is made at most once for each value of the description
// (or each of the names its statements may misspell, kRememberedNames at most): what is kept
// stays within what the description itself holds.
class Suggestions {
 public:
  explicit Suggestions(SuggestionBudget budget = SuggestionBudget(0)) : budget_(budget) {}
  // Within `budget`, answering nothing from before, where `stamp` is not the one it began with
  // (or it has not begun).
  void begin(std::uint64_t stamp, SuggestionBudget budget) {
    if (begun_ && stamp_ == stamp) return;
    *this = Suggestions(budget);
    begun_ = true;
    stamp_ = stamp;
  }
  // True the first time it is asked since it began, false after: for the searches a
  // description makes first, wherever its nodes are met.
  bool open() { return !std::exchange(opened_, true); }
  // The names spelt nearest to `word` (nearestNames, three at most) of the `count` that
  // `list()` gives, for the search `what` of it ("module", "frame of ATLAS"): those told before
  // for the same search, or those found within what is left. The names are listed only for a
  // search that is made, and one that would take more than is left is refused before it starts.
  template <class List>
  std::vector<std::string> nearest(std::string_view what, std::string_view word, std::size_t count,
                                   List&& list) {
    std::string key;
    key.append(what).append(1, '\0').append(word);
    if (auto it = told_.find(key); it != told_.end()) return it->second;
    if (word.size() > kLongestSuggested || !budget_.covers(leastSearch(word, count))) return {};
    auto names = nearestNames(word, list(), 3, &budget_);
    if (!budget_.refused()) told_.emplace(std::move(key), names);
    return names;
  }

 private:
  SuggestionBudget budget_;
  bool begun_ = false, opened_ = false;
  std::uint64_t stamp_ = 0;
  std::map<std::string, std::vector<std::string>, std::less<>> told_;
};

// "; did you mean `a`?", "; did you mean `a`, `b` or `c`?", or nothing where there are none.
std::string didYouMean(const std::vector<std::string>& names);
// "a, b and c": names joined for a sentence, each shown as errors show names (shown).
std::string listOf(const std::vector<std::string>& names, std::string_view quote = "`");

}  // namespace pb
