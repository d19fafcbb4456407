// picturebook_compile: turns one layout description into a C++ source for the library: its
// YAML text and its parsed form, ready to load without reading YAML. A description that does
// not read gets no ready form, so that the library reports its error at run time as it
// would from a res/ folder.
//
//   picturebook_compile RES_DIR FILE SYMBOL OUT.cpp     FILE relative to RES_DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "compiled.h"
#include "paths.h"
#include "picturebook/layout_error.h"
#include "reader.h"
#include "standins.h"

namespace {

void bytes(std::ostream& out, const char* name, const std::string& data) {
  out << "static const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ",";
  }
  out << "0};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: picturebook_compile RES_DIR FILE SYMBOL OUT.cpp\n";
    return 2;
  }
  const std::string dir = argv[1], file = argv[2], symbol = argv[3], outPath = argv[4];
  std::ifstream in(dir + "/" + file, std::ios::binary);
  if (!in) {
    std::cerr << "picturebook_compile: cannot read " << dir << "/" << file << "\n";
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();

  std::string ready;
  auto module = pb::moduleOfFile(file);
  if (file == pb::kStandinsFile) {
    try {
      ready = pb::compileStandinList(pb::readStandinList(text, "res/" + file));
      if (ready.empty()) ready.push_back('\n');  // none, but ready
    } catch (const std::exception&) {
      ready.clear();
    }
  } else if (module) {
    try {
      ready = pb::compileDescription(*pb::parseDescription(*module, text));
    } catch (const std::exception&) {
      ready.clear();  // reported when the layout is used
    }
  }

  std::ostringstream out;
  out << "// Made by picturebook_compile from res/" << file << "; do not edit.\n"
      << "#include \"embedded.h\"\n\nnamespace pb::res {\nnamespace {\n";
  bytes(out, "text", text);
  bytes(out, "ready", ready);
  out << "}  // namespace\n\nextern const EmbeddedFile " << symbol << ";\n"
      << "const EmbeddedFile " << symbol << " = {\"" << file
      << "\", reinterpret_cast<const char*>(text), " << text.size()
      << ", reinterpret_cast<const char*>(ready), " << ready.size() << "};\n\n"
      << "}  // namespace pb::res\n";
  std::filesystem::create_directories(std::filesystem::path(outPath).parent_path());
  std::ofstream o(outPath, std::ios::binary);
  o << out.str();
  return o ? 0 : 1;
}
