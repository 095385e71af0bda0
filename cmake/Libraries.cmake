set(VORLAX_LIBRARIES "" CACHE INTERNAL "")

# vorlax_library(name folder): a static library of the .cpp files directly in folder.
function(vorlax_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  # The programs' mains stay out of the tools' libraries.
  list(FILTER sources EXCLUDE REGEX "/tools/(datagen/vxdata|datagen/vxspeak|sim/vxnesys)\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(vx_${name} STATIC ${sources})
  target_include_directories(vx_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(vx_${name} PUBLIC vorlax_deps)
  set(VORLAX_LIBRARIES ${VORLAX_LIBRARIES} vx_${name} CACHE INTERNAL "")
endfunction()

# vorlax_tree(name folder): vorlax_library for folder and, named name_sub, for each folder below it.
function(vorlax_tree name folder)
  vorlax_library(${name} ${folder})
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${folder}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      get_filename_component(sub ${child} NAME)
      vorlax_tree(${name}_${sub} ${folder}/${sub})
    endif()
  endforeach()
endfunction()

# vorlax_link(target libraries...): links the given project libraries as one group, so their
# order does not matter.
function(vorlax_link target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${ARGN}>" vorlax_deps)
endfunction()

# Links every project library.
function(vorlax_link_all target)
  vorlax_link(${target} ${VORLAX_LIBRARIES})
endfunction()
