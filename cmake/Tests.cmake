# One GoogleTest binary per folder under tests/ (nested folders join with '_'), labelled with the
# folder's name.
#
# The folders whose code runs threads of its own are listed here: the target threaded-tests
# builds just their binaries, and threaded-labels.txt in the build folder holds the ctest label
# expression of their tests. ./test runs them again in a ThreadSanitizer build. A folder whose
# code starts threads belongs in this list.
set(VORLAX_THREADED_TEST_FOLDERS core io arcade_jvs sound platform_system platform_media scene_movie scene_ending scene_attract battle battle_chara_fight battle_stage battle_match net_nesys net_lan)
# The folders whose test binary runs whole, as one ctest test, rather than one process per test:
# that keeps its tests passing in one process and in any order (their fixtures must put back
# what they change), and spares a process start for each of them. The other folders' binaries
# take minutes under the sanitizers (framework and framework_runs start the whole program, datagen
# writes the whole sample tree, battle_match plays whole computer matches, net_lan_match starts two
# cabinets): their tests run one per process, which keeps each ctest test short on a busy machine
# and lets ctest spread them over the cores.
set(VORLAX_WHOLE_TEST_FOLDERS arcade arcade_backup arcade_bookkeeping arcade_card arcade_credit
    arcade_input arcade_jvs arcade_overlay arcade_test arcade_text battle battle_chara
    battle_chara_fight battle_chara_gl battle_hud battle_modules battle_stage battle_stage_gl
    battle_vfx battle_vfx_gl core graphics_2d graphics_font graphics_gl graphics_material
    graphics_model graphics_post graphics_render graphics_resource graphics_shader graphics_view
    input io io_heap menu menu_ranking net_lan net_nesys platform_crypto platform_image
    platform_input platform_media platform_system platform_text platform_video scene scene_attract
    scene_challenger scene_closing scene_ending scene_flow scene_movie scene_ranking script
    script_lib sim sound)
# Unity builds of the test programs: each folder's sources compile as batches of included
# sources, so gtest, gmock and the game's headers are parsed, and their templates instantiated,
# once a batch instead of once a file; under AddressSanitizer at -O0 that cuts the tests' compile
# time to about a third. Batches of 8: a cold build on two cores still has dozens of batches to
# spread, and a one-file edit recompiles at most seven neighbours. The sources of a folder must
# therefore be able to share one file: no two of them may define the same name at file scope or
# in an anonymous namespace, and a using-directive at file scope reaches the sources after it.
# Off (-DVORLAX_UNITY_TESTS=OFF) every source compiles alone, which shows a source that does not
# include what it uses.
option(VORLAX_UNITY_TESTS "Compile each test folder's sources in unity batches" ON)
set(VORLAX_UNITY_TEST_BATCH 8)
# Sources that must compile alone: they include game headers that cannot meet the folder's other
# sources in one file (the arcade's and the battle's entry-state names), or the X library's
# headers, whose macros (None, Bool, Status) would reach the sources after them.
set(VORLAX_SEPARATE_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/framework/ArcadeSidesForTests.cpp
    ${CMAKE_SOURCE_DIR}/tests/framework/CabinetDisplayTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/video/XDisplayGuardTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/video/DisplayLostRunEndTest.cpp)
set_source_files_properties(${VORLAX_SEPARATE_TEST_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
find_package(GTest REQUIRED)
# The tests that run the game on an X server of their own read its pointer through XFixes.
pkg_check_modules(XFIXES REQUIRED IMPORTED_TARGET xfixes)
include(GoogleTest)
# The source tree's root, where the tests find their fixtures (tests/support/SourceTree.h): in a
# source of its own in the build folder rather than a compile definition, so that the other
# sources' flags hold no absolute path and a clone in another folder still hits the compiler cache.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/SourceTreeRoot.cpp
     CONTENT "#include <filesystem>\nstd::filesystem::path SourceTreeRoot() { return \"${CMAKE_SOURCE_DIR}\"; }\n")
add_library(vx_test_source_root STATIC ${CMAKE_BINARY_DIR}/generated/SourceTreeRoot.cpp)
file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(test_folders "")
foreach(src ${test_sources})
  get_filename_component(dir ${src} DIRECTORY)
  list(APPEND test_folders ${dir})
endforeach()
list(REMOVE_DUPLICATES test_folders)
foreach(dir ${test_folders})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  if(rel STREQUAL "support")
    continue()
  endif()
  string(REPLACE "/" "_" label ${rel})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(target test_${label})
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VORLAX_UNITY_TESTS}
                                             UNITY_BUILD_BATCH_SIZE ${VORLAX_UNITY_TEST_BATCH})
  # GCC warns of a test class whose fixture sits in an anonymous namespace when the source is
  # included into another file, as a batch does; each batch is one program's own file, so the
  # test classes cannot meet another file's.
  if(VORLAX_UNITY_TESTS)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  vorlax_link_all(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(TARGET vx_test_support)
    target_link_libraries(${target} PRIVATE vx_test_support)
  endif()
  target_link_libraries(${target} PRIVATE vx_test_source_root GTest::gtest GTest::gmock GTest::gtest_main
                                          PkgConfig::XFIXES)
  # LAN tests share the loopback broadcast address and port 30000: one at a time.
  set(lock "")
  if(label MATCHES "^net_lan")
    set(lock RESOURCE_LOCK lan_port_30000)
  endif()
  # A LAN battle gives up on the other cabinet after 8 seconds without its inputs. Its two
  # programs under the sanitizers need a core each: beside the other tests on two cores one of
  # them got a tenth of a core and the other gave the match up. So they run with no other test.
  if(label STREQUAL "net_lan_match")
    list(APPEND lock RUN_SERIAL TRUE)
  endif()
  # The headless runs of the whole program and the whole computer match play thousands of frames
  # under the sanitizers; each case of the two-cabinet LAN match starts two programs.
  set(timeout "")
  if(label STREQUAL "framework_runs" OR label STREQUAL "battle_match")
    set(timeout TIMEOUT 3600)
  elseif(label STREQUAL "net_lan_match")
    set(timeout TIMEOUT 1800)
  endif()
  # ctest starts the tests of highest cost first: these runs of minutes, then the folders run
  # whole, so that on two cores the short tests fill the gaps at the end rather than one long
  # run going on alone there (a fresh clone has no timings of an earlier ctest to go by).
  set(cost COST 0)
  if(timeout)
    set(cost COST 300)
  elseif(label IN_LIST VORLAX_WHOLE_TEST_FOLDERS)
    set(cost COST 100)
  endif()
  if(label IN_LIST VORLAX_THREADED_TEST_FOLDERS)
    list(APPEND threaded_targets ${target})
  endif()
  if(label IN_LIST VORLAX_WHOLE_TEST_FOLDERS)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS ${label} ${lock} ${timeout} ${cost})
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${label} ${lock} ${timeout} ${cost}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endforeach()
add_custom_target(threaded-tests DEPENDS ${threaded_targets})
# The label expression that selects their tests: ctest -L "$(cat threaded-labels.txt)".
list(JOIN VORLAX_THREADED_TEST_FOLDERS "|" threaded_labels)
vorlax_write_if_changed(${CMAKE_BINARY_DIR}/threaded-labels.txt "^(${threaded_labels})$")
