# suite_add_test(NAME <name> LABEL <module> SOURCES ... [LIBS ...] [QT_OFFSCREEN] [NEEDS_X11]
#                [TIMEOUT seconds] [ENVIRONMENT VAR=value ...] [EXTRA_LABELS label ...])
#
# Builds one GoogleTest executable and registers it with CTest under the module's label.
# QT_OFFSCREEN runs it on Qt's offscreen platform; NEEDS_X11 runs it on an X display of its own
# (scripts/with-xvfb), whatever display the caller has. EXTRA_LABELS adds cross-module labels such
# as `faults`, so `ctest -L faults` runs every fault test of the suite.
function(suite_add_test)
  cmake_parse_arguments(T "QT_OFFSCREEN;NEEDS_X11" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;EXTRA_LABELS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  suite_set_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  if(T_NEEDS_X11)
    add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  # Port lists give serial devices COM numbers in the COM port folder: a test that does not choose its
  # own folders works in empty ones of its own, never in the user's folder or with the machine's devices.
  set(ports ${CMAKE_BINARY_DIR}/test-ports/${T_NAME})
  set(env COMPORTS_DIR=${ports}/comports COMPORTS_DEV=${ports}/dev COMPORTS_SYS=${ports}/sys ${T_ENVIRONMENT})
  if(T_QT_OFFSCREEN)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(SUITE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4") # sanitized code runs several times slower
  endif()
  set(labels ${T_LABEL} ${T_EXTRA_LABELS})
  if(T_NEEDS_X11)
    list(APPEND labels x11)
    list(APPEND env QT_QPA_PLATFORM=xcb)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
  if(env)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()
