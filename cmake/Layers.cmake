# One static library per layer, each linking only the layers below it.
#
# A layer's headers are visible only to the targets that link it: each layer
# gets an include folder of its own, build/layers/TARGET, holding a symbolic
# link to its source folder (or file) under the path the code includes it by
# ("engine/core" -> engine/core/). Nothing in the engine or the server puts the
# source root itself on the include path, so an include that runs upward names
# a file the compiler cannot find and the build stops there.
#
#   fendry_layer(fendry_engine_core PATHS engine/core LINKS fendry_engine_task ...)
#
# PATHS are folders or single headers, relative to the source root; the
# sources are every .cpp under a folder path and the .cpp beside a header
# path. LINKS are public (a layer's headers may use the layers below), and
# PRIVATE_LINKS stay inside the layer (SDL, curl).
function(fendry_layer target)
  cmake_parse_arguments(ARG "" "" "PATHS;LINKS;PRIVATE_LINKS;EXCLUDE" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  set(sources)
  foreach(path ${ARG_PATHS})
    set(source ${CMAKE_SOURCE_DIR}/${path})
    set(link ${root}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A link left by an earlier configure may point at another checkout.
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(NOT current STREQUAL source)
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
    if(IS_DIRECTORY ${source})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${source}/*.cpp)
      list(APPEND sources ${found})
    else()
      string(REGEX REPLACE "\\.h$" ".cpp" beside ${source})
      if(EXISTS ${beside})
        list(APPEND sources ${beside})
      endif()
    endif()
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX ${pattern})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()
