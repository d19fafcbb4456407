#include "atlas.h"

#include <fstream>

#include "paths.h"
#include "picturebook/layout_error.h"
#include "utf8.h"

namespace pb {

namespace {

// The frame keys of a sprite-sheet property list (the keys of its `frames` dictionary), each
// once in the order of the file, or why the file gives none.
struct FrameKeys {
  std::unordered_set<std::string, SpriteFrameCache::Hash, std::equal_to<>> keys;
  std::vector<std::string_view> order;  // into `keys`
  std::string problem;                  // empty where the file reads
};

FrameKeys readFrameKeys(const std::filesystem::path& file) {
  FrameKeys out;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  auto failed = [](std::string problem) {
    FrameKeys none;
    none.problem = std::move(problem);
    return none;
  };
  if (ec) return failed("the file cannot be read (" + ec.message() + ")");
  if (size > kMaxAtlasBytes)
    return failed("the file is larger than " + std::to_string(kMaxAtlasBytes) + " bytes");
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
    return failed("the file cannot be read");
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return failed("the file is empty");
  auto at = text.find("<key>frames</key>");
  if (at == std::string::npos) return failed("no property list with a `frames` dictionary");
  auto open = text.find_first_not_of(" \t\r\n", at + 17);
  if (open != std::string::npos && text.compare(open, 7, "<dict/>") == 0) return out;  // no frames
  if (open == std::string::npos || text.compare(open, 6, "<dict>") != 0)
    return failed("its `frames` key is followed by no <dict>");
  int depth = 0;
  for (std::size_t i = open; i < text.size();) {
    if (text.compare(i, 6, "<dict>") == 0) {
      ++depth;
      i += 6;
      continue;
    }
    if (text.compare(i, 7, "</dict>") == 0) {
      if (--depth == 0) return out;
      i += 7;
      continue;
    }
    if (text.compare(i, 7, "<dict/>") == 0) {
      i += 7;
      continue;
    }
    if (depth == 1 && text.compare(i, 5, "<key>") == 0) {
      auto end = text.find("</key>", i);
      if (end == std::string::npos) break;
      if (auto key = out.keys.insert(text.substr(i + 5, end - i - 5)); key.second)
        out.order.push_back(*key.first);
      i = end + 6;
      continue;
    }
    ++i;
  }
  return failed("its `frames` dictionary is not closed");
}

// Where a missing file was looked for, as its error says it (`path` empty: no art folder is set).
std::string lookedFor(const std::filesystem::path& path) {
  if (path.empty()) return ": no art folder is set to look in";
  return ": looked for " + shown(path.string(), 256);
}

}  // namespace

SpriteFrameCache::Atlas& SpriteFrameCache::atlas(std::string_view plist,
                                                 std::string_view requester) {
  if (auto it = atlases_.find(plist); it != atlases_.end()) return it->second;
  if (!validArtPath(plist))
    throw LayoutError(std::string(requester), "atlas \"" + shown(plist) + "\"",
                      "no path inside the art folder");
  Atlas a;
  std::filesystem::path path = artDir_.empty() ? std::filesystem::path() : artDir_ / plist;
  if (!path.empty() && std::filesystem::is_regular_file(path)) {
    auto keys = readFrameKeys(path);
    // An atlas that does not read is one whose frames are all missing: strict mode says why,
    // and otherwise it stands in as a placeholder (dropped when strict mode comes on).
    if (!keys.problem.empty() && strict_)
      throw LayoutError(std::string(requester), "atlas \"" + shown(plist) + "\"",
                        "the atlas file is unreadable: " + keys.problem);
    a.placeholder = !keys.problem.empty();
    a.listed = std::move(keys.keys);  // its elements, and so `order`, stay where they are
    a.order = std::move(keys.order);
  } else if (strict_) {
    throw LayoutError(std::string(requester), "atlas \"" + shown(plist) + "\"",
                      "atlas file not found" + lookedFor(path));
  }
  ++loads_;
  return atlases_.emplace(std::string(plist), std::move(a)).first->second;
}

void SpriteFrameCache::setStrict(bool strict) {
  if (strict) {
    std::erase_if(atlases_, [](const auto& entry) { return entry.second.placeholder; });
    for (auto& [_, a] : atlases_)
      std::erase_if(a.frames, [](const auto& entry) { return entry.second->placeholder; });
    std::erase_if(files_, [](const auto& entry) { return entry.second->placeholder; });
  }
  if (strict || strict != strict_) ++generation_;  // placeholders dropped, or another rule
  strict_ = strict;
}

void SpriteFrameCache::setArtDirectory(std::filesystem::path dir) {
  artDir_ = std::move(dir);
  atlases_.clear();
  files_.clear();
  ++generation_;
}

void SpriteFrameCache::loadAtlas(std::string_view plist, std::string_view requester) {
  atlas(plist, requester);
}

bool SpriteFrameCache::holdsAtlas(std::string_view plist) const {
  return atlases_.find(plist) != atlases_.end();
}

FramePtr SpriteFrameCache::frame(std::string_view plist, std::string_view name, Size size,
                                 std::string_view requester, const SuggestionsOf& suggestions) {
  Atlas& a = atlas(plist, requester);
  if (auto it = a.frames.find(name); it != a.frames.end()) return it->second;
  bool listed = false;
  if (!a.placeholder) {
    auto slash = name.rfind('/');
    listed = a.listed.count(name) ||
             (slash != std::string_view::npos && a.listed.count(name.substr(slash + 1)));
    if (!listed && strict_)
      throw LayoutError(std::string(requester), "frame \"" + shown(name) + "\"",
                        "not in atlas \"" + shown(plist) + "\"" +
                            nearestFrames(a, plist, name, suggestions ? suggestions() : nullptr));
  }
  auto f = std::make_shared<SpriteFrame>(
      SpriteFrame{std::string(name), std::string(plist), size, !listed});
  a.frames.emplace(std::string(name), f);
  return f;
}

std::string SpriteFrameCache::nearestFrames(Atlas& a, std::string_view plist, std::string_view name,
                                            Suggestions* suggestions) {
  // A frame as a layout writes it: the frame NAME.png of the atlas's folder short, `NAME`, any
  // other by its path; a key with no `/` is the frame of that name in the atlas's folder (any
  // frame whose last part it is).
  const std::string dir(plist.substr(0, plist.rfind('/') + 1));
  auto written = [&](std::string_view frame) {
    if (frame.size() > dir.size() + 4 && frame.starts_with(dir) && frame.ends_with(".png") &&
        frame.find('/', dir.size()) == std::string_view::npos)
      return std::string(frame.substr(dir.size(), frame.size() - dir.size() - 4));
    return std::string(frame);
  };
  // Listed the first time a search is made.
  auto frames = [&]() -> const std::vector<std::string>& {
    if (a.written.empty())
      for (auto key : a.order)
        a.written.push_back(key.find('/') != std::string_view::npos
                                ? written(key)
                                : written(dir + std::string(key)));
    return a.written;
  };
  const std::string word = written(name);
  if (!suggestions) return didYouMean(nearestNames(word, frames()));
  return didYouMean(
      suggestions->nearest("frame of " + std::string(plist), word, a.order.size(), frames));
}

FramePtr SpriteFrameCache::file(std::string_view path, Size size, std::string_view requester) {
  if (auto it = files_.find(path); it != files_.end()) return it->second;
  if (!validArtPath(path))
    throw LayoutError(std::string(requester), "file \"" + shown(path) + "\"",
                      "no path inside the art folder");
  std::filesystem::path at = artDir_.empty() ? std::filesystem::path() : artDir_ / path;
  bool present = !at.empty() && std::filesystem::is_regular_file(at);
  if (!present && strict_)
    throw LayoutError(std::string(requester), "file \"" + shown(path) + "\"",
                      "file not found" + lookedFor(at));
  auto f = std::make_shared<SpriteFrame>(
      SpriteFrame{std::string(path), std::string(path), size, !present});
  files_.emplace(std::string(path), f);
  return f;
}

std::size_t SpriteFrameCache::frameCount() const {
  std::size_t n = 0;
  for (auto& [_, a] : atlases_) n += a.frames.size();
  return n;
}

void SpriteFrameCache::clear() {
  ++generation_;
  atlases_.clear();
  files_.clear();
  loads_ = 0;
}

}  // namespace pb
