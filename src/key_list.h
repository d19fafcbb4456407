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

// What to write for a value refused where it is written with decimal commas ("0,5", "(1,5, 2)":
// a comma between two digits) and `reads` takes it with points for them: "; write the decimal
// point as a point: `0.5`"; else nothing. Every refusal of a number that may have a fraction
// adds it.
std::string decimalPointAdvice(std::string_view text,
                               const std::function<bool(std::string_view)>& reads);
// The same for a value of a track of `kind` (a key of a key list, a value recorded as built).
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
