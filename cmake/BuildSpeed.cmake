# What makes a build faster without changing what it builds: ccache in front
# of the compiler, and mold (or lld) in place of the GNU linker. Either is
# used when installed (scripts/packages.txt lists both) and can be turned off.
option(FENDRY_CCACHE "Compile through ccache when it is installed" ON)
option(FENDRY_FAST_LINKER "Link with mold or lld when installed" ON)

if(FENDRY_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(FENDRY_CCACHE_PROGRAM ccache)
  if(FENDRY_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${FENDRY_CCACHE_PROGRAM})
  endif()
endif()

if(FENDRY_FAST_LINKER AND NOT EMSCRIPTEN)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX -fuse-ld=${linker} FENDRY_LINKER_${linker})
    if(FENDRY_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()
