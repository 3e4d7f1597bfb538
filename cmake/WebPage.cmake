# The browser's program: fendry.js and fendry.wasm, with the files the game
# reads packed into fendry.data (FENDRY_WEB_FILES: a folder holding assets/,
# staged by scripts/build-web.sh with the font cut to the shipped texts).
set(FENDRY_WEB_FILES "" CACHE PATH "Folder whose contents become the page's file system (fendry.data)")
if(NOT FENDRY_WEB_FILES OR NOT IS_DIRECTORY "${FENDRY_WEB_FILES}/assets")
  message(FATAL_ERROR "FENDRY_WEB_FILES must name a folder holding assets/ (scripts/build-web.sh stages it)")
endif()
# Every function in app/web/ that the page or the browser test calls is
# marked EMSCRIPTEN_KEEPALIVE; a static library would drop an object file no
# one refers to, so those are linked whole.
file(GLOB fendry_web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/*.cpp)
if(fendry_web_sources)
  target_sources(fendry PRIVATE ${fendry_web_sources})
  target_include_directories(fendry PRIVATE ${CMAKE_BINARY_DIR}/layers/fendry_app)
endif()
set_target_properties(fendry PROPERTIES SUFFIX ".js")
# Debian's em++ finds its JavaScript optimiser's modules only there; without
# it a link at -O2 fails half-way and leaves a stale fendry.js beside a new
# fendry.wasm.
set_property(TARGET fendry PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
file(GLOB_RECURSE fendry_web_data CONFIGURE_DEPENDS ${FENDRY_WEB_FILES}/*)
set_property(TARGET fendry APPEND PROPERTY LINK_DEPENDS ${fendry_web_data})
# The module is optimised for size where it is linked (binaryen's wasm-opt
# -Oz over the whole program, unreferenced code left out); the code keeps
# its -O2 compilation, so the frame's hot loops stay as fast.
target_link_options(fendry PRIVATE
  -Oz
  "SHELL:--preload-file ${FENDRY_WEB_FILES}/assets@/assets"
  -lidbfs.js
  -sFETCH=1
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web
  # The C library sets errno for its own calls; only the JavaScript
  # library's (which the game does not look at) would need this.
  -sSUPPORT_ERRNO=0
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','ccall','cwrap','UTF8ToString','stringToNewUTF8','addRunDependency','removeRunDependency']")
