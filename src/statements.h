#pragma once
// The statements of a component's description, checked against its resolved layout: each
// `expect at` ("FRAME: NODE PROP VALUE, ...": the node's tracks at the frame give the values
// stated, within the precision they are written in) and each `expect plays` (the clip, played
// once, delivers the events stated, in order).
#include "check.h"

namespace pb {

class LibraryInner;
class Suggestions;
struct Description;
struct LayoutData;

// One finding for each stated value that the layout `data` of `d` does not give, and for each
// statement that cannot be read; the clips are played on an instance of the library's layout.
// The names misspelt are suggested out of the description's `suggestions`.
void checkStatements(LibraryInner& lib, const Description& d, const LayoutData& data,
                     const FindingSink& out, Suggestions& suggestions);

}  // namespace pb
