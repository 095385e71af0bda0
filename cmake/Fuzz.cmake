# One libFuzzer binary per fuzz/*.cpp (AddressSanitizer and UndefinedBehaviorSanitizer); ./test
# runs each for a short bounded time. The seeds of target fuzz/<name>.cpp land in
# fuzz/seeds/<name>/ of the build folder, written by "vxdata seeds" from the sample tree.
#
# The target fuzz-targets builds the fuzz binaries alone: ./test builds just that and writes the
# seeds with its sanitizer build's vxdata from the tree that build made already, rather than
# building the game, the generator and a second tree here.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
set(fuzz_targets "")
foreach(src ${fuzz_sources})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_${name} ${src})
  vorlax_link_all(fuzz_${name})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  list(APPEND fuzz_targets fuzz_${name})
endforeach()
add_custom_target(fuzz-targets DEPENDS ${fuzz_targets})

if(TARGET sample-data)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fuzz/.seeds-stamp
                     COMMAND vxdata seeds ${CMAKE_BINARY_DIR}/game ${CMAKE_BINARY_DIR}/fuzz/seeds
                     COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/fuzz/.seeds-stamp
                     DEPENDS vxdata ${CMAKE_BINARY_DIR}/game/.data-stamp)
  add_custom_target(fuzz-seeds ALL DEPENDS ${CMAKE_BINARY_DIR}/fuzz/.seeds-stamp)
endif()
