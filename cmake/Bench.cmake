find_package(benchmark REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(bench_sources)
  add_executable(vorlax4_bench ${bench_sources})
  vorlax_link_all(vorlax4_bench)
  target_link_libraries(vorlax4_bench PRIVATE benchmark::benchmark)
  # In unity batches of 8, as the test programs (cmake/Tests.cmake, whose rules the sources
  # follow): the benchmark library's and the game's headers are parsed once a batch, which
  # takes the sanitizer build's compile of the benchmarks to under half.
  if(NOT DEFINED VORLAX_UNITY_TESTS OR VORLAX_UNITY_TESTS)
    set_target_properties(vorlax4_bench PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endif()
