# Precompiled headers. Four fifths of every translation unit is the standard library and the JSON
# library (docs/performance.md, "The build"), parsed again for each of some 600 files; they are parsed
# once per build instead, into one header for the program's targets and one with GoogleTest for the
# tests, and every C++ target of ours reuses one of the two. Only headers from outside the project are
# precompiled: ours change often, and a change to one would rebuild everything.
# GCC only for now: the clang builds (fuzzing) compile without them.
include_guard(GLOBAL)

set(velmarin_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(velmarin_pch_default ON)
endif()
option(VELMARIN_PCH "Precompile the standard library, JSON and GoogleTest headers" ${velmarin_pch_default})

set(VELMARIN_PCH_HEADERS
  <algorithm> <array> <atomic> <cctype> <charconv> <chrono> <cmath> <condition_variable> <coroutine>
  <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <future>
  <limits> <map> <memory> <mutex> <optional> <set> <span> <sstream> <stdexcept> <string> <string_view>
  <system_error> <thread> <tuple> <typeindex> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp> <tl/expected.hpp>)

# A target that owns a precompiled header: one empty C++ file and the libraries whose headers it holds.
function(velmarin_pch_owner name)
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiled only to build the precompiled header.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${VELMARIN_PCH_HEADERS})
endfunction()

# Every C++ target defined under `dir` that is ours reuses a header: the tests' header when it links
# GoogleTest, the program's otherwise. C sources compile as they are.
function(velmarin_reuse_pch dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velmarin_reuse_pch(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR target MATCHES "^velmarin_pch")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(has_cxx FALSE)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.c$")
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
      elseif(source MATCHES "\\.(cpp|cc)$")
        set(has_cxx TRUE)
      endif()
    endforeach()
    if(NOT has_cxx)
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries MATCHES "GTest::")
      target_precompile_headers(${target} REUSE_FROM velmarin_pch_tests)
    else()
      target_precompile_headers(${target} REUSE_FROM velmarin_pch)
    endif()
  endforeach()
endfunction()

# Called once every target is defined, with the folders whose targets are ours (those not configured,
# bench/ without VELMARIN_BENCH, are passed over).
function(velmarin_precompile_headers)
  if(NOT VELMARIN_PCH)
    return()
  endif()
  velmarin_pch_owner(velmarin_pch nlohmann_json::nlohmann_json tl_expected)
  velmarin_pch_owner(velmarin_pch_tests nlohmann_json::nlohmann_json tl_expected GTest::gtest GTest::gmock)
  target_precompile_headers(velmarin_pch_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  get_property(added DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(layer IN LISTS ARGN)
    if(${PROJECT_SOURCE_DIR}/${layer} IN_LIST added)
      velmarin_reuse_pch(${PROJECT_SOURCE_DIR}/${layer})
    endif()
  endforeach()
endfunction()
