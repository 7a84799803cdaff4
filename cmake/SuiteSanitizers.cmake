# SUITE_SANITIZE=address,undefined (or thread, ...) builds every target of the suite with those
# sanitizers. A finding stops the program (no recovery), so a test that meets one fails.
# With Clang every target also gets libFuzzer's coverage hooks, so the fuzz targets (cmake/SuiteFuzzing)
# see the branches of the libraries they call.
set(SUITE_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")

# Shared libraries are linked with --no-undefined (every symbol they need is linked in). Clang leaves the
# sanitizer runtime out of shared libraries, to be found in the program that loads them, so a sanitizer
# build drops the check.
set(SUITE_NO_UNDEFINED "LINKER:--no-undefined")
if(SUITE_SANITIZE)
  set(SUITE_NO_UNDEFINED "")
endif()

if(SUITE_SANITIZE)
  add_compile_options(-fsanitize=${SUITE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SUITE_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT SUITE_SANITIZE MATCHES "thread")
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
