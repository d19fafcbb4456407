#pragma once
#include "description.h"
#include "picturebook/node.h"

namespace pb {

// Sets on `n` every property of its kind that the description gives, by the same table of
// properties that decides what the reader accepts (artwork aside: frames and files come from
// the frame cache, set by the builder).
void applyProperties(const NodeDesc& d, Node& n);
// The keys an entry of the kind of `d` (a node's, or an embed's) takes, in the table's order.
std::vector<std::string> propertyKeys(const NodeDesc& d);

}  // namespace pb
