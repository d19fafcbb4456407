// A program that loads a shared object holding the library at run time, as a host loads a
// plugin, and drops it: after the last dlclose the object is to be gone from the process, as a
// shared object of one function goes (one that holds a unique symbol, STB_GNU_UNIQUE, stays
// for good).
//   unload SHARED_OBJECT
// exits 0 where the object was mapped while open and is no longer mapped once closed.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Whether a line of /proc/self/maps names the file at `path` (a path without symbolic links).
bool mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.ends_with(" " + path)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: unload SHARED_OBJECT\n";
    return 2;
  }
  char real[PATH_MAX];
  if (!realpath(argv[1], real)) {
    std::cerr << "unload: there is no " << argv[1] << "\n";
    return 2;
  }
  const std::string path = real;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::cerr << "unload: dlopen: " << dlerror() << "\n";
    return 1;
  }
  if (!mapped(path)) {
    std::cerr << "unload: " << path << " is open but not found in /proc/self/maps\n";
    return 1;
  }
  if (dlclose(handle) != 0) {
    std::cerr << "unload: dlclose: " << dlerror() << "\n";
    return 1;
  }
  // RTLD_NOLOAD answers the object only where it is still loaded, and loads nothing.
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still || mapped(path)) {
    std::cerr << "unload: " << path << " is still " << (still ? "loaded" : "mapped")
              << " after its last dlclose\n";
    return 1;
  }
  std::cout << path << " unloaded after its last dlclose\n";
}
