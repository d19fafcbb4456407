#include "paths.h"

#include <algorithm>

#include "utf8.h"

namespace pb {

bool validModulePath(std::string_view m) {
  // ASCII letters and `_`, digits after the first: the same in every locale (the C library's
  // classes take more letters in some).
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto part = [&](std::string_view p) {
    if (p.empty() || !letter(p[0])) return false;
    return std::all_of(p.begin(), p.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
  };
  auto dot = m.find('.');
  if (dot == std::string_view::npos) return part(m);
  return part(m.substr(0, dot)) && part(m.substr(dot + 1));
}

std::string moduleFile(std::string_view m) {
  std::string f(m);
  std::replace(f.begin(), f.end(), '.', '/');
  return f + ".yaml";
}

std::optional<std::string> moduleOfFile(std::string_view file) {
  std::string path(file.size() > 5 ? file.substr(0, file.size() - 5) : file);
  // A dot belongs to no part of a module's file: `a.b.yaml` is not the file of `a.b`
  // (that is `a/b.yaml`).
  if (path.find('.') != std::string::npos) return std::nullopt;
  std::replace(path.begin(), path.end(), '/', '.');
  if (!validModulePath(path)) return std::nullopt;
  return path;
}

std::string resolveAtlas(std::string_view a) {
  if (a.find('/') != std::string_view::npos) return std::string(a);
  auto us = a.rfind('_');
  std::string area(us == std::string_view::npos ? a : a.substr(0, us));
  return area + "/texture/" + std::string(a) + ".plist";
}

std::string resolveFrame(std::string_view frame, std::string_view atlas) {
  if (frame.find('/') != std::string_view::npos) return std::string(frame);
  auto slash = atlas.rfind('/');
  std::string dir(slash == std::string_view::npos ? std::string_view()
                                                  : atlas.substr(0, slash + 1));
  return dir + std::string(frame) + ".png";
}

bool validArtPath(std::string_view p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos || firstControl(p))
    return false;
  while (true) {
    auto slash = p.find('/');
    auto part = p.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    p.remove_prefix(slash + 1);
  }
}

}  // namespace pb
