# A Google Benchmark that is found and whose headers compile, but whose library holds none of the
# code a program built here calls, as one built against another standard library holds none
# under the names this build's calls take.
find_path(PB_UNLINKABLE_BENCHMARK_INCLUDE benchmark/benchmark.h)
add_library(benchmark::benchmark INTERFACE IMPORTED)
set_target_properties(benchmark::benchmark PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${PB_UNLINKABLE_BENCHMARK_INCLUDE})
