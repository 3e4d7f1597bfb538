# One helper adds every test binary: all .cpp files of a test folder become
# one GoogleTest program whose cases ctest lists one by one.
include(GoogleTest)

# Under the sanitizers the tests' own code is compiled at -Og: the code under
# test keeps its -O1 and the checks are the same, the compiler takes about a
# third less time on these files, which are most of that build, and the tests
# still run at a fair speed. The plain pass compiles them at -O2, with every
# warning that needs the optimiser.
function(fendry_test_code target)
  if(FENDRY_SANITIZE)
    target_compile_options(${target} PRIVATE -Og)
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
