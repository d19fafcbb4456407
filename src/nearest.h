#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picturebook/limits.h"

namespace pb {

// Work that spelling suggestions may take, in the units nearestNames' time is counted in
// (below): a search that would go past what is left gives no names at all, and leaves none, so
// that every search after it gives none either. What a description's check reads bounds the
// suggestions it makes (`forReading`): less time than reading it takes, however many of its
// names are misspelt.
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
    if (units > left_) {
      left_ = 0;
      return false;
    }
    left_ -= units;
    return true;
  }
  bool spent() const { return left_ == 0; }

 private:
  std::uint64_t left_;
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
// sifted by: where it runs out, no names.
std::vector<std::string> nearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t most = 3, SuggestionBudget* budget = nullptr);
// "; did you mean `a`?", "; did you mean `a`, `b` or `c`?", or nothing where there are none.
std::string didYouMean(const std::vector<std::string>& names);
// "a, b and c": names joined for a sentence, each shown as errors show names (shown).
std::string listOf(const std::vector<std::string>& names, std::string_view quote = "`");

}  // namespace pb
