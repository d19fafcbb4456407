#include "picturebook/limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string readmeText() {
  std::ifstream in(std::filesystem::path(PB_RES_DIR) / "README.md", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // One space for every run of white space, so that a sentence reads the same however the
  // lines of the text are broken.
  return std::regex_replace(s.str(), std::regex("\\s+"), " ");
}

// A number as the text writes it: in digits, or in words up to twelve.
double numberIn(const std::string& written) {
  static const char* const kWords[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                                       "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (written == kWords[i]) return static_cast<double>(i);
  return std::stod(written);
}

}  // namespace

// Every number the format reference states of a limit is the library's constant: each
// sentence below is found in res/README.md at least once, and every time with that number.
TEST(Limits, ResReadmeStatesTheConstants) {
  constexpr std::uint64_t kMiB = 1u << 20;
  struct Row {
    const char* sentence;  // a regular expression whose one group is the number
    double value;          // the constant, in the unit the sentence gives
  };
  const Row rows[] = {
      {"names in errors are shown escaped \\(`a\\\\nb`\\) and cut after (\\d+) bytes",
       double(pb::kShownBytes)},
      {"Numbers that are not finite, or beyond (\\d+) either way", pb::kMaxMagnitude},
      {"a file over (\\d+) MiB \\(told by its size", double(pb::kMaxYamlBytes / kMiB)},
      {"expanding to more than (\\d+) MiB once its aliases and inserts are expanded",
       double(pb::kMaxYamlBytes / kMiB)},
      {"more than (\\d+) YAML values", double(pb::kMaxYamlValues)},
      {"more than (\\d+) nodes, bones and skins", double(pb::kMaxNodes)},
      {"`children` nested more than (\\d+) deep", double(pb::kMaxChildrenDepth)},
      {"fragments inserting fragments more than (\\d+) deep", double(pb::kMaxFragmentDepth)},
      {"Fragments may insert fragments, (\\w+) levels deep at most", double(pb::kMaxFragmentDepth)},
      {"layouts embedding one another more than (\\d+) deep", double(pb::kMaxEmbedDepth)},
      {"nodes nesting more than (\\d+) levels below the root", double(pb::kMaxTreeDepth)},
      {"more than (\\d+) nodes in one `create`", double(pb::kMaxNodes)},
      {"more than (\\d+) MiB of expanded YAML", double(pb::kMaxCreateBytes / kMiB)},
      {"percent sizes multiply past (\\d+) points", pb::kMaxMagnitude},
  };
  const std::string text = readmeText();
  for (const Row& row : rows) {
    const std::regex re(row.sentence);
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it, ++found)
      EXPECT_EQ(numberIn((*it)[1].str()), row.value) << row.sentence;
    EXPECT_GT(found, 0) << "res/README.md no longer says: " << row.sentence;
  }
}
