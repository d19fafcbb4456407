// A program with its own copy of the library that hands a node to a shared object with
// another (kinds.cpp) and takes one from it: each side tells the other's node's kind, and
// whether its dynamic_cast and typeid take it for a sprite.
#include <iostream>

#include <picturebook/picturebook.h>

#include "kinds.h"

namespace {

void say(const char* what, const KindSeen& s) {
  std::cout << what << ": kind " << pb::kindName(s.kind) << ", dynamic_cast " << s.cast
            << ", typeid " << s.type << "\n";
}

}  // namespace

int main() {
#if defined(_LIBCPP_VERSION)
  std::cout << "standard library: libc++\n";
#else
  std::cout << "standard library: libstdc++\n";
#endif
  pb::NodePtr ours = std::make_shared<pb::Sprite>();
  say("the program's sprite in the shared object", seenByTheSharedObject(*ours));
  say("the shared object's sprite in the program", seen(*spriteOfTheSharedObject()));
}
