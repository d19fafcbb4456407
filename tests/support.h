#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "registry.h"

namespace pbtest {

// A res/ folder of its own for one test; the registry goes back to the compiled-in
// descriptions when it ends.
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
    pb::Registry::shared().setResourceDir(dir_);
  }
  ~TempRes() {
    pb::Registry::shared().setResourceDir({});
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace pbtest
