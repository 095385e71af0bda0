# One libFuzzer binary per fuzz/*.cpp; ./test runs each for a short bounded time.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(src ${fuzz_sources})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_${name} ${src})
  vorlax_link_all(fuzz_${name})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
