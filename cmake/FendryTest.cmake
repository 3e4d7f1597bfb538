# One helper adds every test binary: all .cpp files of a test folder become
# one GoogleTest program whose cases ctest lists one by one.
include(GoogleTest)

# Under the sanitizers the tests' own code is compiled at -Og: the code under
# test keeps its -O1 and the checks are the same, the compiler takes about a
# third less time on these files, which are most of that build, and the tests
# still run at a fair speed. The plain pass compiles them at -O2, with every
# warning that needs the optimiser: at -Og there the suite took a third more
# time, since the code under test then calls the tests' unoptimised copies
# of the templates both use (the linker keeps the first copy it meets).
#
# Under the sanitizers each test target also starts its files from a
# precompiled header of GoogleTest, the JSON library and the standard headers
# the tests use most (each target its own: one made for another serves only
# where every macro is the same, and SDL's flags set some); on two processors
# that took an eighth off building the tests (at -Og) with their libraries.
# Not in the plain pass: there g++ 12 takes std::string's concatenations in
# files compiled from it for out-of-bounds copies (-Warray-bounds, at -O2).
option(FENDRY_TEST_PCH "Precompile the headers most test files include (sanitizer builds)" ON)
set(FENDRY_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> <algorithm> <atomic> <chrono>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread>
  <vector>)
function(fendry_test_code target)
  if(NOT FENDRY_SANITIZE)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Og)
  if(FENDRY_TEST_PCH)
    target_precompile_headers(${target} PRIVATE ${FENDRY_TEST_PCH_HEADERS})
    # ccache caches a file compiled with a precompiled header only when told
    # it may overlook the macros and time stamps inside that header.
    get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
    if(launcher MATCHES "ccache")
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${launcher}")
    endif()
  endif()
endfunction()

function(fendry_add_test_dir name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} fendry_testcommon GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  fendry_test_code(${name})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    # One variable only: ctest keeps just the first entry of a list given here.
    # The programs under test are found through FENDRY_TEST_BIN_DIR instead.
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy")
endfunction()
