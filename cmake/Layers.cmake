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
    # An earlier configure may have linked a whole folder where this layer
    # now links files inside it; writing through that link would replace the
    # sources themselves.
    set(up ${parent})
    while(NOT up STREQUAL root)
      if(IS_SYMLINK ${up})
        file(REMOVE ${up})
      endif()
      get_filename_component(up ${up} DIRECTORY)
    endwhile()
    file(MAKE_DIRECTORY ${parent})
    # A link left by an earlier configure may point at another checkout.
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(NOT current STREQUAL source)
        file(REMOVE ${link})
      endif()
    endif()
    # ... or linked files inside a folder this layer now links whole.
    if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
      file(REMOVE_RECURSE ${link})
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

# A test that a layer cannot include a header of a layer above it: SOURCE
# includes a header of ABOVE; compiled with the include folders of BELOW it
# must fail on that header (MISSING), and with ABOVE's own folders it must
# compile, so the failure is the layering's and not a broken file.
#
#   fendry_upward_include_test(Layers.App SOURCE file.cpp BELOW fendry_app_cards
#     ABOVE fendry_app_session MISSING "app/session/GameManage.h")
function(fendry_upward_include_test name)
  cmake_parse_arguments(ARG "" "SOURCE;BELOW;ABOVE;MISSING" "" ${ARGN})
  foreach(side BELOW ABOVE)
    set(dirs "$<TARGET_PROPERTY:${ARG_${side}},INCLUDE_DIRECTORIES>")
    add_test(NAME ${name}_from_${ARG_${side}}
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only "-I$<JOIN:${dirs},;-I>" ${ARG_SOURCE}
      COMMAND_EXPAND_LISTS)
  endforeach()
  set_tests_properties(${name}_from_${ARG_BELOW} PROPERTIES
    PASS_REGULAR_EXPRESSION "${ARG_MISSING}: No such file or directory")
endfunction()
