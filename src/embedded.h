#pragma once
#include <cstddef>

namespace pb {

// One layout description compiled into the library; the table ends with a null path.
struct EmbeddedFile {
  const char* path;  // relative to res/, e.g. "bedroom/TBeizi.yaml"
  const char* data;
  std::size_t size;
};

const EmbeddedFile* embeddedFiles();

}  // namespace pb
