#pragma once
#include <stdexcept>
#include <string>

namespace pb {

// One clear error about a layout: the file, the place in it and the reason.
class LayoutError : public std::runtime_error {
 public:
  LayoutError(std::string file, std::string place, std::string reason)
      : std::runtime_error(file + ": " + (place.empty() ? "" : place + ": ") + reason),
        file_(std::move(file)), place_(std::move(place)), reason_(std::move(reason)) {}
  const std::string& file() const { return file_; }
  const std::string& place() const { return place_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, place_, reason_;
};

}  // namespace pb
