#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "description.h"

namespace pb {

// A parsed description in a ready form, made at build time so that the compiled-in layouts
// need no YAML reading at run time. Inserts stay as they are, as the reader leaves them.
std::string compileDescription(const Description& d);
// The description back from its ready form; throws LayoutError naming `file` if the bytes
// are not one.
std::shared_ptr<Description> loadCompiled(std::string_view bytes, const std::string& file);

}  // namespace pb
