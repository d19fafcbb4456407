# A GoogleTest that is found and whose headers compile, but whose library holds none of the code
# a program built here calls, as one built against another standard library holds none under
# the names this build's calls take (Debian's, built against libstdc++, under -stdlib=libc++).
find_path(PB_UNLINKABLE_GTEST_INCLUDE gtest/gtest.h)
add_library(GTest::gtest INTERFACE IMPORTED)
set_target_properties(GTest::gtest PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${PB_UNLINKABLE_GTEST_INCLUDE})
add_library(GTest::gtest_main INTERFACE IMPORTED)
set_target_properties(GTest::gtest_main PROPERTIES INTERFACE_LINK_LIBRARIES GTest::gtest)
