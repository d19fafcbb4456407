#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pb {

// The size of a text of YAML, as its limits count it.
struct YamlSize {
  std::uint64_t bytes = 0;  // with every alias expanded
  std::size_t values = 0;   // scalars, lists and maps as written (an alias is none)
};
// What a description must be before its values are read, checked on the text and on the
// YAML parser's events without building anything: UTF-8 text without control characters, one
// YAML document, no key twice in one map, no more than kMaxYamlValues values, and no more
// than kMaxYamlBytes once every alias is expanded (a few aliases of aliases can stand for
// gigabytes). Gives its size; every error is a LayoutError naming `file` and the line.
YamlSize scanYaml(std::string_view text, const std::string& file);
// Whether a text holds no more than kMaxYamlValues YAML values (counted on the parser's
// events, up to where it stops), so that the YAML library can build it within bounds.
bool withinYamlValues(std::string_view text);

// What the YAML reader says about a text that is no YAML, and what an author can do about it;
// `line` (from 0) is the line of the text it stopped at.
std::string yamlProblem(const std::string& msg, std::string_view text = {}, int line = -1);

}  // namespace pb
