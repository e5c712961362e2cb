# The browser build's toolchain settings and libraries. Nothing is downloaded: emscripten's ports are not
# used; the header-only libraries are Debian's own.

# Emscripten's libc++ has only the Coroutines TS header (platform/core/Coroutine.h names it in std), and
# clang warns on every coroutine that it finds the TS's traits there.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A sequence hands control to the one awaiting it by a tail call (symmetric transfer): WebAssembly's
# tail calls, in every browser since 2023. Only those: clang 14 also turns ordinary calls whose arguments
# live in the caller's stack frame into tail calls, and the callee then reads freed stack.
add_compile_options(-mtail-call -fno-optimize-sibling-calls)
add_link_options(-mtail-call)
# Exceptions as WebAssembly's own (no JavaScript trampolines): the store and parsers catch them.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Size before speed: on a slow phone link the page's start is mostly its download, and -Os leaves a fifth
# less module than -O3 (378 against 478 KB gzip) for frames that cost a millisecond more.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os")

set(RUMMY_WEB_HEADERS ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${RUMMY_WEB_HEADERS})
foreach(library nlohmann stb)
  file(CREATE_LINK /usr/include/${library} ${RUMMY_WEB_HEADERS}/${library} SYMBOLIC)
endforeach()

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${RUMMY_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${RUMMY_WEB_HEADERS})

# Native-only areas: the desktop window, headless runs, Boost networking, the command-line tools.
set(RUMMY_WEB_SKIPPED_AREAS
  src/autoplay
  src/platform/headless
  src/platform/sdl
  src/platform/system
  src/rummy-cards)
