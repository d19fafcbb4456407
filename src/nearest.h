#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "picturebook/limits.h"

namespace pb {

// The candidates spelt nearest to `word`, nearest first (ties in the candidates' order), at
// most `most` of them, none an edit farther than the nearest and none farther than a third
// of the word's length (two edits for short words). Case counts less than any other edit,
// and a dotted candidate ("bedroom.TDoor") also matches by its last part ("tdoor"), so that
// module paths are found by their names. The time is, for each candidate, its length times
// the word's in blocks of 64 bytes (its edits from the word case aside, for 64 letters of the
// word at once), and where those leave it near enough while a letter of it is one of the
// word's in the other case, its length times the edits allowed as well; none for a word past
// kLongestSuggested.
std::vector<std::string> nearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t most = 3);
// "; did you mean `a`?", "; did you mean `a`, `b` or `c`?", or nothing where there are none.
std::string didYouMean(const std::vector<std::string>& names);
// "a, b and c": names joined for a sentence, each shown as errors show names (shown).
std::string listOf(const std::vector<std::string>& names, std::string_view quote = "`");

}  // namespace pb
