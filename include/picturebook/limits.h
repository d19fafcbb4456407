#pragma once
#include <cstddef>
#include <cstdint>

namespace pb {

// Every limit of the library, in one place: what a description, one `create` and the files
// they are read from may hold, so that input past them is refused with one clear error long
// before it could exhaust memory or stack, and nothing built from it comes near an overflow.
// res/README.md states them; every message that names one is built from its constant.
// Like every constant of these headers, each is `constexpr` and not `inline`: a constant of its
// own in each file that includes it, so that code built by GCC that takes one's address (or
// binds it to a `const&`, as std::max does) holds no unique symbol (STB_GNU_UNIQUE), which
// would keep a shared object of it loaded for good.

// Numbers.
// Numbers of descriptions and key lists stay within a million either way (points, frames,
// degrees, scale factors).
constexpr double kMaxMagnitude = 1e6;
// Frames of timelines, key lists and clips: 0 to this (over four hours at 60 frames a second).
constexpr int kMaxFrame = 1000000;
// The frames of a step whose every pass a looping clip delivers (Timeline::step); a longer
// step runs one pass and its remainder.
constexpr double kMaxLoopFrames = 1e6;

// One description. Reading YAML is what these bound: the YAML library takes some hundreds of
// bytes and a few microseconds for each value it holds, and scans each byte of the text twice
// (once to check it, once to build it). At these limits one description is read in about 1.5
// seconds and 150 MB at most (res/README.md says what each costs); the largest shipped one is
// 75 KB of text and 2,440 values.
// Bytes of one description's YAML with its aliases and inserts expanded, and of a file read
// as one (told by its size, before it is read).
constexpr std::uint64_t kMaxYamlBytes = 2u << 20;
// YAML values (scalars, lists and maps as written; an alias is none) of one description, the
// fragments it inserts included. They, not the bytes of the text, bound the memory a
// description takes as it is read: they are counted first, without building anything.
constexpr std::size_t kMaxYamlValues = 250000;
// Lists and maps of one description nested in one another: past this the text is refused as it
// is scanned (the YAML library itself gives up, without a reason, somewhat deeper). A node
// takes two levels (its map and its `children`), so nodes nested as deep as the reader takes
// them stay well within.
constexpr std::size_t kMaxYamlDepth = 256;
// Nodes of the tree of one description, its root, bones and skins included (aliases and
// inserts expanded), and of the tree of one `create` (embedded layouts included). A node takes
// three values at least, a skin ten, so that kMaxYamlValues leaves room for them written out.
constexpr std::size_t kMaxNodes = 20000;
// Levels of `children` / `items` in one description.
constexpr int kMaxChildrenDepth = 100;
// Fragments inserting fragments: at most this many levels below the layout.
constexpr std::size_t kMaxFragmentDepth = 8;
// Of a file past kMaxYamlBytes, the bytes at its top read for the kind it says.
constexpr std::size_t kKindHeadBytes = 64u << 10;

// One `create`, over every layout it embeds: layouts embedding one another at most this deep,
// nodes nesting at most kMaxTreeDepth levels below the root (so that no walk of a tree built
// here runs out of stack), at most kMaxNodes nodes, and descriptions of at most
// kMaxCreateBytes of YAML (each counted at its text, or at its expansion where aliases make
// that longer) and kMaxCreateValues values, each embedded layout counted as often as it is
// embedded: so that one create reads no more than a few seconds' worth of YAML, however many
// files it reaches. The largest shipped create (CandyScene) is 1.5 MB of YAML, 62,562 values
// and 1,896 nodes.
constexpr std::size_t kMaxEmbedDepth = 16;
constexpr std::size_t kMaxTreeDepth = 256;
constexpr std::uint64_t kMaxCreateBytes = 8u << 20;
constexpr std::size_t kMaxCreateValues = 500000;

// Artwork: the largest atlas file (a sprite sheet's property list) the frame cache reads.
constexpr std::uintmax_t kMaxAtlasBytes = 64u << 20;

// Messages.
// A name in an error is cut after this many bytes, with its length.
constexpr std::size_t kShownBytes = 64;
// A file name in an error is cut only past this, the longest path a file is opened by.
constexpr std::size_t kShownPathBytes = 4096;
// A list of events a finding of the check quotes is cut after this many bytes, with its
// length.
constexpr std::size_t kMaxQuoted = 256;
// Names that have no file: the suggestions of at most this many are kept.
constexpr std::size_t kRememberedNames = 256;
// Words longer than this are no slip of typing: they get no spelling suggestions.
constexpr std::size_t kLongestSuggested = 256;
// The work that the spelling suggestions about one description may take, in all (those of its
// check and of its build: embeds, inserts, `expect`, tags and frames), in the units of their
// search (a byte of a candidate compared with 64 of the word: some 3 to 5 ns): these for each
// byte and each YAML value of the description, about half of what reading it takes (75 ns a
// byte and 3 us a value at least), and the floor on top, less than the least a check of one
// takes (some 250 us). Past that, and for a name whose search alone would take more than is
// left, the names misspelt get no suggestions.
constexpr std::uint64_t kSuggestionWorkPerByte = 8;
constexpr std::uint64_t kSuggestionWorkPerValue = 256;
constexpr std::uint64_t kSuggestionWorkFloor = 16384;

}  // namespace pb
