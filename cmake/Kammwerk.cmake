# Module helper: one library per folder, tests beside the code.
#
#   kw_module(<name> LABEL <ctest-label> [DEPS <targets...>] [TEST_DEPS <targets...>]
#             [CRASH_TESTS <gtest filter>])
#
# Every *.cpp of the calling folder that does not end in _test.cpp goes into the
# static library kw_<name>; every *_test.cpp goes into the test program
# <name>_tests, whose GoogleTest cases are registered with CTest under LABEL.
# The cases that CRASH_TESTS matches (the fork-based crash campaigns, which take minutes)
# carry the label "crash" as well, so that `ctest -LE crash` is a quick inner loop.
# Sources are globbed with CONFIGURE_DEPENDS so adding a file needs no edit here.
include(GoogleTest)

# Compiling the test programs is most of a build's work, above all with the sanitizers; two
# measures keep it down without touching what is tested.
# - They share one precompiled header with GoogleTest, GoogleMock and the standard headers most
#   tests use (the folders' own headers stay out, so that changing one of them rebuilds nothing
#   more than before). It is compiled once, in kw_test_pch, and reused by every test program (those
#   of the Qt front end take kw_test_qt_pch, which holds Qt's headers as well); the compile flags
#   of all of them must therefore agree with its: the test programs are compiled
#   position-independent, as the ones that link Qt are anyway. ccache caches these compiles only
#   with its PCH sloppiness, which their launcher sets.
# - Their own code carries line tables only (-g1): a failure or a sanitizer report still names
#   file and line of every frame, and the libraries under test keep their full debug information.
#   KW_FULL_DEBUG gives the test code full debug information for a session in the debugger.
# - Their own code is not optimised (-O0): the time of a test run is spent in the libraries under
#   test, which keep their build's optimisation (and, in the sanitizer build, its checks), while
#   optimising the test cases' long expanded bodies doubled what they cost to compile.
option(KW_TEST_PCH "Compile the test programs with a shared precompiled header" ON)
set(_kw_test_pch_headers <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string>
    <vector>)
# The test programs of the Qt front end share a second one that holds the Qt headers their support
# headers include as well: a fifth less to compile each of their sources. Qt's test library stays
# out, as its headers read a macro that names each program's own folder.
set(_kw_test_qt_pch_headers <QApplication> <QDeadlineTimer> <QDialog> <QEvent> <QFont> <QFontMetricsF>
    <QImage> <QLineEdit> <QMessageBox> <QObject> <QPainter> <QPdfWriter> <QPersistentModelIndex>
    <QPointer> <QPrinter> <QString> <QTableWidget> <QTimer> <QWidget>)
set(_kw_test_launcher)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(_kw_test_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The PCH is shared only with GCC, which falls back to the header text where it does not fit;
# clang builds no test programs here (the fuzz and thread-safety builds leave them out).
set(_kw_test_pch OFF)
if(KW_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_kw_test_pch ON)
endif()

function(_kw_test_flags target)
  target_compile_options(${target} PRIVATE -O0)
  if(NOT KW_FULL_DEBUG)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  endif()
  if(_kw_test_pch)
    target_compile_options(${target} PRIVATE -fPIC)
    if(_kw_test_launcher)
      set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${_kw_test_launcher})
    endif()
  endif()
endfunction()

function(_kw_test_pch_target pch headers)
  set(_source "${PROJECT_BINARY_DIR}/${pch}.cpp")
  if(NOT EXISTS "${_source}")
    file(WRITE "${_source}" "// Holds a precompiled header of the test programs.\n")
  endif()
  add_library(${pch} OBJECT "${_source}")
  target_link_libraries(${pch} PRIVATE GTest::gtest GTest::gmock ${ARGN})
  _kw_test_flags(${pch})
  target_precompile_headers(${pch} PRIVATE ${headers})
endfunction()

# QT: the program drives the Qt front end (it links kw_qt); it takes the precompiled header that
# holds the Qt headers its support headers include as well.
function(_kw_test_target_setup target)
  cmake_parse_arguments(KW "QT" "" "" ${ARGN})
  _kw_test_flags(${target})
  if(NOT _kw_test_pch)
    return()
  endif()
  if(NOT TARGET kw_test_pch)
    _kw_test_pch_target(kw_test_pch "${_kw_test_pch_headers}")
  endif()
  if(KW_QT AND NOT TARGET kw_test_qt_pch AND TARGET Qt6::Widgets)
    _kw_test_pch_target(kw_test_qt_pch "${_kw_test_pch_headers};${_kw_test_qt_pch_headers}"
                        Qt6::Widgets Qt6::Gui Qt6::PrintSupport)
  endif()
  if(KW_QT AND TARGET kw_test_qt_pch)
    target_precompile_headers(${target} REUSE_FROM kw_test_qt_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM kw_test_pch)
  endif()
endfunction()

# A test program runs in ctest as a few shards (gtest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX),
# not as one process per test: a suite's set-up (a show's data folder takes a second) and the
# start of a process are paid once per shard instead of once per test, which made up most of a
# test run's time, and the shards still spread over the cores. One test is run through its
# program and --gtest_filter. FILTER: the gtest filter of the tests this entry runs; NAME: the
# entries' name (the program's by default).
set(KW_TEST_SHARDS 4 CACHE STRING "The shards each test program runs as in ctest")
# What each program's entries cost and how many shards the dearest run as: cmake/test_costs.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/test_costs.cmake)
function(kw_add_test_shards target)
  cmake_parse_arguments(KW "" "FILTER;NAME" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT KW_NAME)
    set(KW_NAME ${target})
  endif()
  set(_shards ${KW_TEST_SHARDS})
  if(DEFINED KW_TEST_SHARDS_${KW_NAME})
    set(_shards ${KW_TEST_SHARDS_${KW_NAME}})
  endif()
  set(_cost 0)
  if(DEFINED KW_TEST_COST_${KW_NAME})
    math(EXPR _cost "${KW_TEST_COST_${KW_NAME}} / ${_shards}")
  endif()
  set(_environment ${KW_ENVIRONMENT} "GTEST_TOTAL_SHARDS=${_shards}")
  if(KW_FILTER)
    list(APPEND _environment "GTEST_FILTER=${KW_FILTER}")
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_shard RANGE ${_last})
    add_test(NAME ${KW_NAME}/${_shard} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${KW_NAME}/${_shard} PROPERTIES
      ENVIRONMENT "${_environment};GTEST_SHARD_INDEX=${_shard}" LABELS "${KW_LABELS}" COST ${_cost})
  endforeach()
endfunction()

function(kw_module name)
  cmake_parse_arguments(KW "" "LABEL;CRASH_TESTS" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  set(_srcs ${_all})
  if(_tests)
    list(REMOVE_ITEM _srcs ${_tests})
  endif()
  if(_srcs)
    add_library(kw_${name} STATIC ${_srcs})
    target_include_directories(kw_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(kw_${name} PUBLIC ${KW_DEPS})
    file(RELATIVE_PATH _folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(_kw_thread_safety AND (_folder MATCHES "^engine/" OR _folder STREQUAL "platform/rtl"))
      target_compile_options(kw_${name} PRIVATE -Wthread-safety -Werror=thread-safety)
      add_dependencies(thread_safety kw_${name})
    endif()
  else()
    add_library(kw_${name} INTERFACE)
    target_include_directories(kw_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(kw_${name} INTERFACE ${KW_DEPS})
  endif()
  if(_tests AND KW_BUILD_TESTS)
    add_executable(${name}_tests ${_tests})
    set(_qt)
    if(name STREQUAL "qt" OR "kw_qt" IN_LIST KW_TEST_DEPS)
      set(_qt QT)
    endif()
    _kw_test_target_setup(${name}_tests ${_qt})
    target_link_libraries(${name}_tests PRIVATE kw_${name} ${KW_TEST_DEPS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    set(_environment "KW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    if(KW_CRASH_TESTS)
      kw_add_test_shards(${name}_tests FILTER "-${KW_CRASH_TESTS}" LABELS ${KW_LABEL} ENVIRONMENT ${_environment})
      kw_add_test_shards(${name}_tests FILTER "${KW_CRASH_TESTS}" NAME ${name}_crash_tests LABELS ${KW_LABEL} crash
                         ENVIRONMENT ${_environment})
    else()
      kw_add_test_shards(${name}_tests LABELS ${KW_LABEL} ENVIRONMENT ${_environment})
    endif()
  endif()
endfunction()
