#pragma once
#include <stdexcept>
#include <string>

namespace pb {

// One clear error about a layout: the file, the line in it (0 where there is none), the
// place (the node, bone, key list or key the error is about) and the reason. what() is
// "FILE:LINE: place: reason", the form editors jump to.
class LayoutError : public std::runtime_error {
 public:
  LayoutError(std::string file, std::string place, std::string reason, int line = 0)
      : std::runtime_error(format(file, line, place, reason)),
        file_(std::move(file)), place_(std::move(place)), reason_(std::move(reason)), line_(line) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& place() const { return place_; }
  const std::string& reason() const { return reason_; }

  static std::string format(const std::string& file, int line, const std::string& place,
                            const std::string& reason) {
    std::string s = file;
    if (line > 0) {
      s += ':';
      s += std::to_string(line);
    }
    s += ": ";
    if (!place.empty()) {
      s += place;
      s += ": ";
    }
    s += reason;
    return s;
  }

 private:
  std::string file_, place_, reason_;
  int line_;
};

}  // namespace pb
