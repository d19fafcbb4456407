#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "picturebook/layout_check.h"
#include "picturebook/library.h"

namespace pbtest {

// A res/ folder of its own for one test, read by a library of its own: the shared library
// is left as it is.
class TempRes {
 public:
  explicit TempRes(const std::map<std::string, std::string>& files) {
    dir_ = std::filesystem::temp_directory_path() /
           ("pb-res-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dir_);
    for (auto& [path, text] : files) {
      auto p = dir_ / path;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << text;
    }
    lib_.registry().setResourceDir(dir_);
  }
  ~TempRes() { std::filesystem::remove_all(dir_); }
  TempRes(const TempRes&) = delete;
  TempRes& operator=(const TempRes&) = delete;

  // The path of one of its files, as errors name it.
  std::string path(const std::string& file) const { return (dir_ / file).lexically_normal().string(); }
  pb::Library& library() { return lib_; }
  pb::Registry& registry() { return lib_.registry(); }
  pb::LayoutResult create(std::string_view module) { return lib_.create(module); }
  std::vector<pb::Finding> check(const std::string& module) { return pb::checkModule(lib_, module); }

 private:
  std::filesystem::path dir_;
  pb::Library lib_;
};

}  // namespace pbtest
