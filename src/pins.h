#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "picturebook/node.h"

namespace pb {

// A value a description may pin on a layout component (`pin: {left: 12}`): a margin, in points,
// or a percent of the parent's size (a fraction), of the position or of the size.
struct Pin {
  enum Kind { Margin, PositionPercent, SizePercent };
  const char* name;
  double& (*field)(LayoutComponent& lc);
  Kind kind;
  double get(const LayoutComponent& lc) const { return field(const_cast<LayoutComponent&>(lc)); }
};

// clang-format off
inline constexpr Pin kPins[] = {
    {"left",     [](LayoutComponent& l) -> double& { return l.left; },          Pin::Margin},
    {"right",    [](LayoutComponent& l) -> double& { return l.right; },         Pin::Margin},
    {"top",      [](LayoutComponent& l) -> double& { return l.top; },           Pin::Margin},
    {"bottom",   [](LayoutComponent& l) -> double& { return l.bottom; },        Pin::Margin},
    {"percentX", [](LayoutComponent& l) -> double& { return l.percentPos.x; },  Pin::PositionPercent},
    {"percentY", [](LayoutComponent& l) -> double& { return l.percentPos.y; },  Pin::PositionPercent},
    {"percentW", [](LayoutComponent& l) -> double& { return l.percentSize.x; }, Pin::SizePercent},
    {"percentH", [](LayoutComponent& l) -> double& { return l.percentSize.y; }, Pin::SizePercent},
};
// clang-format on

// The names of kPins, for the reader to take as the keys of `pin`.
inline constexpr auto kPinNames = [] {
  std::array<const char*, std::size(kPins)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kPins[i].name;
  return names;
}();

// The pin of that name; null where there is none.
inline const Pin* pinNamed(std::string_view name) {
  for (auto& p : kPins)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace pb
