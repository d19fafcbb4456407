#pragma once
#include <cstddef>

namespace pb {

// One layout description compiled into the library: its YAML text and its ready form
// (empty where the text does not read, so that its error shows when it is used).
struct EmbeddedFile {
  const char* path;  // relative to res/, e.g. "bedroom/TBeizi.yaml"
  const char* data;
  std::size_t size;
  const char* ready;
  std::size_t readySize;
};

// Every compiled-in description; the table ends with a null pointer.
const EmbeddedFile* const* embeddedFiles();

}  // namespace pb
