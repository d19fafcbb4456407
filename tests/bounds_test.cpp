// Inputs within the limits whose cost once grew far faster than their size: each is made
// here at a size where the old way took minutes (a distance worked out over a megabyte, the
// module paths listed again for every embed, a scan to the end of the file for every use of
// a key list, every frame of a long clip played), and must simply come back. No time is
// asserted: a way that grows too fast shows as a test that does not end.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "nearest.h"
#include "registry.h"
#include "support.h"

namespace {

// A rig of one bone whose skins are `skins` (one flow map a line), with `clips`.
std::string rigOf(const std::string& skins, const std::string& clips,
                  const std::string& more = "") {
  return "kind: component\natlas: t_1\npose: 0\nbones:\n  - bone: b\n    position: \"0: (0, 0)\"\n"
         "    scale: \"0: 1\"\n    skew: \"0: 0\"\n" +
         more + "    skins:\n" + skins + "clips: " + clips + "\n";
}

std::string skin(int i, const std::string& visible) {
  return "      - {skin: s" + std::to_string(i) + ", frame: s, size: [1, 1], visible: " + visible +
         "}\n";
}

}  // namespace

TEST(Bounds, SuggestionsCostTheCandidatesTimesTheEditsAllowedAtMost) {
  std::vector<std::string> modules;
  for (int i = 0; i < 1000; ++i) modules.push_back("a.V" + std::to_string(i));
  // A megabyte of a name is no slip of typing: no suggestions, and no distance over it.
  EXPECT_EQ(pb::nearestNames("a" + std::string(1 << 20, 'x'), modules), std::vector<std::string>{});
  // A long name that is one still finds its own.
  const std::string longName = "a." + std::string(200, 'n');
  modules.push_back(longName);
  EXPECT_EQ(pb::nearestNames("a." + std::string(199, 'n') + "m", modules),
            std::vector<std::string>{longName});
  // A word of the longest length suggested still gets its suggestion; of four as near, three.
  const std::string longest(pb::kLongestSuggested, 'w');
  EXPECT_EQ(pb::nearestNames(longest.substr(1) + "v", {longest}),
            std::vector<std::string>{longest});
  EXPECT_EQ(pb::nearestNames("abcd", {"abce", "abcf", "abcg", "abch"}),
            (std::vector<std::string>{"abce", "abcf", "abcg"}));

  // Ten thousand modules, and a name that is none of them asked for as often, as the check
  // asks for every embed of it; then a hundred names of slips, each found.
  std::map<std::string, std::string> files;
  for (int i = 0; i < 10000; ++i) files["a/V" + std::to_string(i) + ".yaml"] = "kind: scene\n";
  pbtest::TempRes res(files);
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(res.registry().unknownModule("a.Nope"), "no layout module `a.Nope`");
  for (int i = 0; i < 100; ++i) {
    const std::string near = "a.V" + std::to_string(i * 97);
    ASSERT_EQ(res.registry().nearestModules(near + "x").front(), near);
  }
}

// A search that cannot fit what is left of its bound is refused before it starts: the names it
// would search are never listed (listing them may cost as much as the search). Of a bound one
// unit short of the least the search takes they are not; of one unit over it, they are.
TEST(Bounds, ASearchPastWhatIsLeftListsNoCandidates) {
  const std::vector<std::string> modules = {"a.Near", "a.Far", "a.Other"};
  const std::string word = "a.Neer";
  const std::uint64_t least = pb::leastSearch(word, modules.size());
  for (std::uint64_t units : {least - 1, least + 1}) {
    SCOPED_TRACE(units);
    pb::Suggestions suggestions(pb::SuggestionBudget{units});
    int listed = 0;
    auto near = suggestions.nearest("module", word, modules.size(),
                                    [&]() -> const std::vector<std::string>& {
                                      ++listed;
                                      return modules;
                                    });
    EXPECT_EQ(listed, units > least ? 1 : 0);
    if (units < least) {
      EXPECT_EQ(near, std::vector<std::string>{});
    }
  }
}

TEST(Bounds, AKeyListIsLocatedInTheTextOnlyWhereItIsReadFirst) {
  // Ten thousand skins sharing one list that writes its `;` as an escape, and ten thousand
  // with lists of their own that do.
  std::string shared = skin(0, "&v \"0: shown\\x3b 1: hidden\""), own;
  for (int i = 1; i < 10000; ++i) shared += skin(i, "*v");
  for (int i = 0; i < 10000; ++i)
    own += skin(i, "\"0: shown\\x3b " + std::to_string(i + 1) + ": hidden\"");
  pbtest::TempRes res({{"Shared.yaml", rigOf(shared, "[[act1, 0, 1]]")},
                       {"Own.yaml", rigOf(own, "[[act1, 0, 10000]]")}});
  auto d = res.registry().description("Shared");
  auto& skins = d->bones[0].skins;
  ASSERT_EQ(skins.size(), 10000u);
  EXPECT_EQ(skins[0].visible->keys.size(), 2u);
  for (auto& s : skins) ASSERT_EQ(s.visible, skins[0].visible);  // read once, shared
  EXPECT_EQ(res.registry().description("Own")->bones[0].skins.back().visible->keys.back().frame,
            10000);
}

TEST(Bounds, TheCheckPlaysALongClipFromCueToCue) {
  // Five thousand clips of a million frames each, every one stated to play its one cue: the
  // clips overlap (each a finding), the plays are as stated.
  std::string clips = "[[act1, 0, 1000000]", plays = "expect:\n  plays:\n";
  for (int i = 0; i < 5000; ++i) {
    clips += ", [c" + std::to_string(i) + ", 0, 1000000]";
    plays += "    c" + std::to_string(i) + ": \"500000 cue\"\n";
  }
  pbtest::TempRes res({{"R.yaml", rigOf(skin(0, "\"0: shown\", alpha: \"0: 255\""), clips + "]",
                                        "    events: \"500000: cue\"\n") +
                                      plays}});
  auto found = res.check("R");
  EXPECT_EQ(found.size(), 5000u);
  for (auto& f : found) ASSERT_EQ(f.reason, "overlap") << f.text();
}
