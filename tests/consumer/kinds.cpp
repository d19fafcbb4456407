// A shared object that links a copy of the library of its own and keeps its names inside
// (-Wl,--exclude-libs,libpicturebook.a), as README.md shows.
#include "kinds.h"

KindSeen seenByTheSharedObject(const pb::Node& node) { return seen(node); }

pb::NodePtr spriteOfTheSharedObject() { return std::make_shared<pb::Sprite>(); }
