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
  else()
    add_library(kw_${name} INTERFACE)
    target_include_directories(kw_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(kw_${name} INTERFACE ${KW_DEPS})
  endif()
  if(_tests AND KW_BUILD_TESTS)
    add_executable(${name}_tests ${_tests})
    target_link_libraries(${name}_tests PRIVATE kw_${name} ${KW_TEST_DEPS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    set(_environment "KW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    if(KW_CRASH_TESTS)
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST TEST_FILTER "-${KW_CRASH_TESTS}"
        PROPERTIES LABELS "${KW_LABEL}" ENVIRONMENT "${_environment}")
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST TEST_FILTER "${KW_CRASH_TESTS}" TEST_LIST ${name}_crash_tests
        PROPERTIES ENVIRONMENT "${_environment}")
      # A label list cannot pass through the discovery's properties: the tests found get
      # both labels from a script that runs after them.
      set(_labels "${CMAKE_CURRENT_BINARY_DIR}/${name}_crash_labels.cmake")
      file(WRITE "${_labels}"
        "set_tests_properties(\${${name}_crash_tests} PROPERTIES LABELS \"${KW_LABEL};crash\")\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_labels}")
    else()
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${KW_LABEL}" ENVIRONMENT "${_environment}")
    endif()
  endif()
endfunction()
