#pragma once
// What a shared object that holds the library (an app's native library, a plugin) offers the
// program that loads it.
#include <string>

// The node a tap at (600, 300) of the bedroom reaches, its photo overlays hidden.
std::string tapOnTheBedroom();
