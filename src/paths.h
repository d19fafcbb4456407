#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pb {

// Module paths: a name, or folder.name, each of ASCII letters, digits and underscores, not
// starting with a digit, whatever the locale.
bool validModulePath(std::string_view module);
// The file of a module path: "bedroom.TDoor" -> "bedroom/TDoor.yaml".
std::string moduleFile(std::string_view module);
// The module path of a description file (relative to res/): "bedroom/TDoor.yaml" ->
// "bedroom.TDoor"; none where the file's path is no module path.
std::optional<std::string> moduleOfFile(std::string_view file);

// "common_1" -> "common/texture/common_1.plist"; a full path stays as it is.
std::string resolveAtlas(std::string_view atlas);
// "t_beizi_2" with atlas "bedroom/texture/bedroom_4.plist" -> "bedroom/texture/t_beizi_2.png".
std::string resolveFrame(std::string_view frame, std::string_view atlas);
// Artwork paths (atlases, frames, image and particle files) are relative names inside the art
// folder: not empty, no leading `/`, no backslash, no control character (isControl: a NUL
// would end the path the file system is asked for), and no empty, `.` or `..` part.
bool validArtPath(std::string_view path);

}  // namespace pb
