# The browser build's dependencies and flags (configured by
# scripts/build-web.sh with emcmake). SDL2, SDL2_ttf and SDL2_image are the
# static libraries the script builds into FENDRY_WEB_DEPS; Debian's sysroot
# has a stub SDL2 config of its own, so only that prefix is searched.
set(FENDRY_WEB_DEPS "" CACHE PATH "Install prefix of the browser's SDL2, FreeType, SDL2_ttf and SDL2_image")
if(NOT FENDRY_WEB_DEPS OR NOT EXISTS "${FENDRY_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "The browser build needs FENDRY_WEB_DEPS: the libraries built by scripts/build-web.sh")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${FENDRY_WEB_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${FENDRY_WEB_DEPS}")

# A build folder configured against an older set of the libraries finds
# this set's, not the configs and files it remembered (SDL2_ttf's config
# finds FreeType through CMake's FindFreetype, which keeps its own).
foreach(found SDL2_DIR freetype_DIR SDL2_ttf_DIR SDL2_image_DIR FREETYPE_INCLUDE_DIR_freetype2
        FREETYPE_INCLUDE_DIR_ft2build FREETYPE_LIBRARY_RELEASE FREETYPE_LIBRARY_DEBUG)
  string(FIND "${${found}}" "${FENDRY_WEB_DEPS}/" at)
  if(NOT at EQUAL 0)
    unset(${found} CACHE)
  endif()
endforeach()
find_package(SDL2 CONFIG REQUIRED NO_DEFAULT_PATH PATHS "${FENDRY_WEB_DEPS}/lib/cmake/SDL2")
find_package(freetype CONFIG REQUIRED NO_DEFAULT_PATH PATHS "${FENDRY_WEB_DEPS}/lib/cmake/freetype")
find_package(SDL2_ttf CONFIG REQUIRED NO_DEFAULT_PATH PATHS "${FENDRY_WEB_DEPS}/lib/cmake/SDL2_ttf")
# The stb loader needs neither, but the installed config asks for them.
foreach(dep JPEG::JPEG PNG::PNG)
  if(NOT TARGET ${dep})
    add_library(${dep} INTERFACE IMPORTED)
  endif()
endforeach()
find_package(SDL2_image CONFIG REQUIRED NO_DEFAULT_PATH PATHS "${FENDRY_WEB_DEPS}/lib/cmake/SDL2_image")

# The desktop's pkg-config target under the same name, so the layers link
# SDL the same way in both builds. The built SDL2 headers come first: em++
# also puts emscripten's own, older SDL headers on the path.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 BEFORE INTERFACE "${FENDRY_WEB_DEPS}/include/SDL2")
# SDL2_ttf's static target does not carry SDL2 or FreeType.
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2_image::SDL2_image-static SDL2_ttf::SDL2_ttf-static
  freetype SDL2::SDL2-static)

# The JSON library is header-only; its host headers are taken alone, never
# the host's /usr/include.
find_path(FENDRY_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/hostinclude)
file(CREATE_LINK ${FENDRY_JSON_DIR}/nlohmann ${CMAKE_BINARY_DIR}/hostinclude/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/hostinclude)
# Where the desktop finds it without asking (/usr/include).
include_directories(SYSTEM ${CMAKE_BINARY_DIR}/hostinclude)
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(CURL::libcurl INTERFACE IMPORTED)

# The code reports failures by exceptions in places (JSON parsing); the
# browser's are off unless asked for at compile and link time. WebAssembly's
# own exception handling (every browser with tail calls has it) rather than
# emscripten's JavaScript emulation, which routes every call that may throw
# through a JavaScript stub: a larger module and slower calls.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# A task resumes the task awaiting it by symmetric transfer, a guaranteed
# tail call: WebAssembly's tail-call feature (every current browser has it).
add_compile_options(-mtail-call)
# The coroutine header of the browser's libc++ is the experimental one (see
# engine/task/Coroutine.h); its deprecation notice says nothing we can act on.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)
# Asserts stay on as on the desktop; no debug information in the download.
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(FENDRY_WEB ON)
