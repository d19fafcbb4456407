# A yaml-cpp that is found and whose headers compile, but whose library holds none of the code a
# program built here calls, as one built against another standard library holds none under the
# names this build's calls take (Debian's, built against libstdc++, under -stdlib=libc++).
find_path(PB_UNLINKABLE_YAML_CPP_INCLUDE yaml-cpp/yaml.h)
add_library(yaml-cpp INTERFACE IMPORTED)
set_target_properties(yaml-cpp PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${PB_UNLINKABLE_YAML_CPP_INCLUDE})
