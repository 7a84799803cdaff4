# suite_add_fuzzer(NAME <name> LABEL <module> SOURCES ... [LIBS ...] CORPUS <folder> [ENVIRONMENT ...])
#
# A fuzz target defines LLVMFuzzerTestOneInput and keeps its seed corpus (and every input that once
# failed) in CORPUS beside it. Built with Clang it is a libFuzzer program: CTest replays the corpus
# (<name>_replay) and fuzzes for SUITE_FUZZ_SECONDS (<name>_run, new inputs go to the build folder).
# With another compiler it is linked with a driver that replays the corpus, so the regression inputs
# run in every build. All carry the labels <module> and fuzz.
set(SUITE_FUZZ_SECONDS 5 CACHE STRING "Length of the short run each fuzz target gets in CTest")
# The short runs start from a fixed seed so that a test run fails only on what the change under test
# brings; the long runs (README) explore with random seeds. 0 lets libFuzzer pick one.
set(SUITE_FUZZ_SEED 1 CACHE STRING "Seed of the short fuzz runs in CTest (0: random)")
set(SUITE_FUZZ_REPLAY_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../common/fuzz/replay_main.cpp)

function(suite_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;LABEL;CORPUS" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} -runs=0 ${corpus})
    add_test(NAME ${F_NAME}_run COMMAND ${F_NAME} -max_total_time=${SUITE_FUZZ_SECONDS}
                                        -seed=${SUITE_FUZZ_SEED} -timeout=10 -rss_limit_mb=1024 ${work} ${corpus})
    set(tests ${F_NAME}_replay ${F_NAME}_run)
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${SUITE_FUZZ_REPLAY_SOURCE})
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} ${corpus})
    set(tests ${F_NAME}_replay)
  endif()
  suite_set_warnings(${F_NAME})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_tests_properties(${tests} PROPERTIES LABELS "${F_LABEL};fuzz" TIMEOUT 120)
  set(env ${F_ENVIRONMENT} QT_QPA_PLATFORM=offscreen)
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# suite_add_fuzzers(<module> <stem> <libs> [<stem> <libs> ...])
#
# The fuzz targets of one module, a pair of arguments each: <module>_<stem>_fuzzer is built from
# <stem>_fuzzer.cpp, links <libs> (comma-separated) and keeps its corpus in corpus/<stem>.
function(suite_add_fuzzers module)
  set(rows ${ARGN})
  list(LENGTH rows count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "suite_add_fuzzers(${module}): every target needs a stem and its libraries")
  endif()
  while(rows)
    list(POP_FRONT rows stem libs)
    string(REPLACE "," ";" libs "${libs}")
    suite_add_fuzzer(NAME ${module}_${stem}_fuzzer LABEL ${module} SOURCES ${stem}_fuzzer.cpp LIBS ${libs}
                     CORPUS corpus/${stem})
  endwhile()
endfunction()
