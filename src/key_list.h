#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "picturebook/limits.h"
#include "picturebook/timeline.h"

namespace pb {

// Parses a key list, "FRAME: VALUE [h]; ...", for a track of `kind`. `h` (or `hold`) marks a
// hold key; every other key tweens but on visibility, z-order and event tracks, where keys
// hold unless marked `tween`. Errors name `file`, `place` and the key, and the line that
// `lineOf` gives for the key's part of the text (its `;`-separated parts counted from 0).
KeyListPtr parseKeys(std::string_view text, TrackKind kind, const std::string& file,
                     const std::string& place,
                     const std::function<int(std::size_t part)>& lineOf = {});

// Parses a value of a track kind ("(24, -23)", "white", "shown", "0.5") into `out`. False if
// the text is no such value or holds a number that is not finite (then `*nonFinite` is set).
bool parseValue(std::string_view text, TrackKind kind, double out[3], bool* nonFinite = nullptr);

std::string_view trim(std::string_view s);

// What a place takes of a number: from `lo` to `hi` (every number within kMaxMagnitude either
// way besides), fractions or only whole numbers.
struct NumberBounds {
  double lo = -kMaxMagnitude, hi = kMaxMagnitude;
  bool whole = false;
};
// Those of each number of a value of a track of `kind` (kTrackKindInfo).
NumberBounds boundsOf(TrackKind kind);

// Reads the text of a value into up to three numbers of `out`; answers how many, 0 where the
// text is no such value.
using NumbersRead = std::function<int(std::string_view text, double out[3])>;

// What to write for a value refused where it is written with decimal commas ("0,5", "(1,5, 2)":
// a comma between two digits): "; write the decimal point as a point: `0.5`", where the text with
// points for those commas would be taken where it stands: `read` reads it as a value, and each
// of its numbers is finite and within `bounds`. Else nothing: not for a text that reads as no
// number so (`0,5,5`), nor for a number the place would refuse (`300,5` for 0 to 255), nor at
// all where the place takes whole numbers alone (the comma of `1,500` may be a thousands
// separator, and `1.5` is refused there). Every refusal of a value that holds numbers adds it.
std::string decimalPointAdvice(std::string_view text, const NumbersRead& read, NumberBounds bounds);
// The same for a value of a track of `kind` (a key of a key list, a value recorded as built),
// read as parseValue reads it, within the kind's bounds.
std::string decimalPointAdvice(std::string_view text, TrackKind kind);

// A frame as a key list or a check statement writes it ("12", "12.0"): the whole text one
// whole number from 0 to kMaxFrame; none where it is anything else ("1.9", "2abc", "0x7").
std::optional<int> frameNumber(std::string_view text);
// Why a value of a track of `kind` is outside what the model allows, as the end of a
// sentence ("is outside 0 to 255"), or null where it is within: every number finite and within
// kMaxMagnitude, and within its kind's range (alpha and colour components 0 to 255, z-orders
// whole numbers; kTrackKindInfo).
const char* outOfRange(TrackKind kind, double v);

}  // namespace pb
