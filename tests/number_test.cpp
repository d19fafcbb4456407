#include "number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "key_list.h"
#include "picturebook/layout_error.h"
#include "support.h"

using namespace pb;

namespace {

// What the library's one reader of numbers takes, and what it refuses: all of
// the text one number as from_chars reads it, in range.
TEST(Numbers, ReadWholeAndInRangeAsFromCharsReadsThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *text;
    double want;
  } taken[] = {{"0.5", 0.5},
               {"-.5", -0.5},
               {"1.", 1},
               {"12e-1", 1.2},
               {"1E2", 100},
               {"0e5000", 0},
               {"0E5000", 0},  // a zero whatever the exponent, its E in either case
               {"-0", -0.0},
               {"inf", inf},
               {"-Infinity", -inf},
               {"4e-320", 4e-320},
               {"1.7976931348623158e308", 1.7976931348623157e308}};
  for (auto &c : taken) {
    double v = -7;
    EXPECT_TRUE(readNumber(c.text, v)) << c.text;
    EXPECT_EQ(v, c.want) << c.text;
    EXPECT_EQ(std::signbit(v), std::signbit(c.want)) << c.text;
  }
  double v = 0;
  EXPECT_TRUE(readNumber("nan", v) && std::isnan(v));
  const char *refused[] = {"",
                           "-",
                           ".",
                           "+1",
                           " 1",
                           "1 ",
                           "1,5",
                           "0x10",
                           "1e",
                           "1e+",
                           "infinit",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "1e5000",
                           "2.4703282292062327e-324",
                           "1.7976931348623159e308"};
  for (const char *text : refused) {
    v = -7;
    EXPECT_FALSE(readNumber(text, v)) << text;
  }
}

// Every reader of a written number takes it by the one rule (readWrittenNumber): a YAML value
// of a description, a pair's or a single number's, a key list's value and a `built` value alike
// (and the tool's points, tool_test). One sign, a `+` as well as a `-`; a number too small for a
// double is none, as one too large is; and nothing else in the text. A number that is a YAML
// value of its own holds nothing before it, nor after it but spaces, wherever it is written
// (`built` too); one inside a text, a key list's or a built pair's "(x, y)", may have spaces
// around it.
TEST(Numbers, EveryReaderTakesAWrittenNumberAlike) {
  struct Case {
    const char *text;
    std::optional<double> want;           // none: refused
    std::optional<double> inText = want;  // inside a text of several numbers
  } cases[] = {{"+1", 1},      {"+.5", 0.5},   {"-2.5e1", -25}, {"+-1", {}},     {"-+1", {}},
               {"++1", {}},    {"+", {}},      {"1e-400", {}},  {"-1e-400", {}}, {"+1e-400", {}},
               {"1e400", {}},  {"1abc", {}},   {"1 2", {}},     {"0x10", {}},    {" 3", {}, 3},
               {"\t3", {}, 3}, {" +3", {}, 3}, {"3 ", 3}};
  // A rig whose bone has the position key list and the built values `bone` writes.
  auto rig = [](const std::string &bone) {
    return "kind: component\natlas: test_1\npose: 0\nbones:\n  - bone: b\n" + bone +
           "    scale: \"0: 1\"\n    skew: \"0: 0\"\n    skins:\n      - skin: s\n"
           "        frame: s\n        size: [10, 10]\n        visible: \"0: shown\"\n"
           "clips: [[act1, 0, 0]]\n";
  };
  const std::string scene = "kind: scene\nnodes:\n  - panel: p\n";
  auto built = [](pbtest::TempRes &res) { return res.registry().description("S")->bones[0].built; };
  struct Reader {
    const char *what;
    std::string module;  // S.yaml, the number written for `NUM`
    std::function<double(pbtest::TempRes &)> read;
    bool inText = false;  // the number is inside a text of several
  } readers[] = {
      {"a pair of a node", scene + "    pos: [\"NUM\", 0]\n",
       [](pbtest::TempRes &res) { return res.create("S").node("p")->position.x; }},
      {"one number for a scale", scene + "    scale: \"NUM\"\n",
       [](pbtest::TempRes &res) { return res.create("S").node("p")->scaleX; }},
      {"a key list", rig("    position: \"0: (NUM, 0)\"\n"),
       [](pbtest::TempRes &res) {
         return res.registry().description("S")->bones[0].position->keys[0].v[0];
       },
       true},
      {"a built value", rig("    position: \"0: (0, 0)\"\n    built: {pos: [\"NUM\", 0]}\n"),
       [&](pbtest::TempRes &res) { return built(res).pos->v.x; }},
      {"one built number for a scale",
       rig("    position: \"0: (0, 0)\"\n    built: {scale: \"NUM\"}\n"),
       [&](pbtest::TempRes &res) { return built(res).scale->v.y; }},
      {"a built pair as one text",
       rig("    position: \"0: (0, 0)\"\n    built: {pos: \"(NUM, 0)\"}\n"),
       [&](pbtest::TempRes &res) { return built(res).pos->v.x; }, true},
  };
  for (auto &c : cases) {
    double v = -7;
    // The rule itself takes no space: each reader drops what it allows around the number.
    const bool spaced = std::string_view(c.text).find_first_of(" \t") != std::string_view::npos;
    EXPECT_EQ(readWrittenNumber(c.text, v) ? std::optional<double>(v) : std::nullopt,
              spaced ? std::nullopt : c.want)
        << c.text;
    for (auto &r : readers) {
      std::string module = r.module;
      module.replace(module.find("NUM"), 3, c.text);
      pbtest::TempRes res({{"S.yaml", module}});
      std::optional<double> got;
      try {
        got = r.read(res);
      } catch (const LayoutError &) {
      }
      EXPECT_EQ(got, r.inText ? c.inText : c.want) << r.what << ": " << c.text;
    }
  }
}

// A program may set a locale whose decimal point is a comma, the C library's
// and the global one of C++ streams: numbers are still read and written with a
// point, as the classic locale has them, in key lists, in YAML values and in
// what the library writes.
TEST(Numbers, ReadAndWrittenWithAPointUnderACommaLocale) {
  const pbtest::GlobalLocale comma({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                    "nl_NL.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"},
                                   [] { return *std::localeconv()->decimal_point == ','; });
  if (!comma.set()) GTEST_SKIP() << "no locale with a decimal comma is installed (locale -a)";
  double v = 0;
  EXPECT_TRUE(readNumber("0.5", v));
  EXPECT_EQ(v, 0.5);
  EXPECT_FALSE(readNumber("0,5", v));
  auto keys = parseKeys("0: (0.5, -1.25); 3.0: (2, 1e1)", TrackKind::Position, "test", "pos");
  ASSERT_EQ(keys->keys.size(), 2u);
  EXPECT_EQ(keys->keys[0].v[0], 0.5);
  EXPECT_EQ(keys->keys[0].v[1], -1.25);
  EXPECT_EQ(keys->keys[1].v[1], 10);
  EXPECT_EQ(num(0.5), "0.5");
  EXPECT_EQ(num(-1234.56789), "-1234.5679");
  const std::map<std::string, std::string> files{
      {"S.yaml", "kind: scene\nnodes:\n  - panel: p\n    pos: [0.5, 1000.25]\n    scale: 1.5\n"}};
  pbtest::TempRes res(files);
  auto scene = res.create("S");
  EXPECT_EQ(scene.node("p")->position.x, 0.5);
  EXPECT_EQ(scene.node("p")->position.y, 1000.25);
  EXPECT_EQ(scene.node("p")->scaleX, 1.5);
}

// Every finite number is written in its digits, as far out as a double goes, and reads back as
// itself: none is an infinity however near the largest it is.
TEST(Numbers, AFiniteNumberIsWrittenInItsDigits) {
  for (double v : {1e308, -std::numeric_limits<double>::max(), 1e300, 0x1p52 + 1, -0x1p60}) {
    const std::string text = num(v);
    double back = 0;
    EXPECT_TRUE(readNumber(text, back) && back == v) << text;
  }
}

// A locale whose decimal point is two bytes (U+066B in ps_AF): what the library writes still
// has a point, not the locale's, nor a byte of it left over (which would be no UTF-8), in a
// number written alone, beside another and in a finding.
TEST(Numbers, WrittenWithAPointUnderATwoByteDecimalPoint) {
  struct Restored {  // the locale the tests run in, whatever fails
    std::locale before = std::locale();
    ~Restored() { std::locale::global(before); }
  } restored;
  bool set = false;
  for (const char *name : {"ps_AF.UTF-8", "ps_AF.utf8"}) {
    try {
      std::locale::global(std::locale(name));  // the C library's too
      set = std::string(std::localeconv()->decimal_point) == "\u066b";
    } catch (const std::runtime_error &) {
    }
    if (set) break;
  }
  if (!set) GTEST_SKIP() << "no locale with a decimal point of two bytes is installed (locale -a)";
  EXPECT_EQ(num(0.5), "0.5");
  EXPECT_EQ(num(-1234.56789), "-1234.5679");
  EXPECT_EQ(numBeside(0.999781, 0.9998), "0.99978");
  EXPECT_EQ(numBeside(1e-20, 0), "1e-20");
  pbtest::TempRes res(std::map<std::string, std::string>{
      {"test/Rig.yaml",
       "kind: component\natlas: test_1\nblend: [770, 771]\npose: 0\nbones:\n  - bone: b\n"
       "    position: \"0: (0.99978, 2.5)\"\n    scale: \"0: 1\"\n    skew: \"0: 0\"\n"
       "    skins:\n      - skin: s\n        frame: s\n        size: [10, 10]\n"
       "        visible: \"0: shown\"\n        alpha: \"0: 255\"\n"
       "clips: [[act1, 0, 0]]\nexpect:\n  at: [\"0: b pos (0.99980, 0.5)\"]\n"}});
  auto found = res.check("test.Rig");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].reason, "at frame 0 `b` pos is (0.99978, 2.5), stated (0.99980, 0.5)");
}

}  // namespace
