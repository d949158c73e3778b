# How the project's targets are declared, so that the folders' layering holds by itself.
#
# A library publishes only its own folder's headers, under the prefix its includes use
# ("services/files.h", "platform/console/keys.h"), and links only the libraries below it. The build folder gets one
# include root per library (include/<target>/<prefix> -> the source folder): a file that
# includes a header of a layer above its own does not compile.

# Warnings belong to our own targets, not to everything CMake builds.
function(brimvale_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# brimvale_library(<target> PREFIX <include prefix> SOURCES <files...> [LINKS <libs...>])
function(brimvale_library target)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${ARG_PREFIX} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${ARG_PREFIX} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  if(ARG_LINKS)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  endif()
  brimvale_warnings(${target})
endfunction()

# The test programs' own code is built for debugging (-Og) in the optimised builds: their
# time goes to the programs and libraries they drive, which keep the build's optimisation, and
# at -O2 they took four fifths of a full build. -Og keeps the warnings that need the optimiser.
# (Variable tracking is off in every optimised GCC build: CMakeLists.txt.)
set(BRIMVALE_TEST_COMPILE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)

# GoogleTest and the standard headers most tests use, parsed once per build folder: the one
# precompiled header every test program reuses (brimvale_tests). Its host is an empty object
# library with the test programs' compile options, as a precompiled header holds only for them.
function(brimvale_test_headers)
  set(source ${CMAKE_BINARY_DIR}/test_headers.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The host of the test programs' precompiled header.\n")
  add_library(brimvale_test_headers OBJECT ${source})
  target_link_libraries(brimvale_test_headers PRIVATE GTest::gtest)
  target_compile_options(brimvale_test_headers PRIVATE ${BRIMVALE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(brimvale_test_headers PRIVATE
    <gtest/gtest.h> <algorithm> <filesystem> <functional> <optional> <string> <string_view> <vector>)
  brimvale_warnings(brimvale_test_headers)
endfunction()

# brimvale_tests(<target> LABELS <labels...> SOURCES <files...> LINKS <libs...>
#                [DEPENDS <targets the tests run...>] [WINDOWS])
# One GoogleTest program; each of its tests becomes a CTest test carrying the labels.
# Labels: unit (in memory, fast), terminal (real programs in a terminal emulator), faults
# (injected failures, mounts, other users), fuzz (bounded fuzzing runs).
# WINDOWS: the program is portable and is also built in the Windows build, where it runs
# under wine; without it the program is left out there.
function(brimvale_tests target)
  if(BRIMVALE_FUZZ)
    return()  # the fuzz build makes only the fuzz targets
  endif()
  cmake_parse_arguments(ARG "WINDOWS" "" "LABELS;SOURCES;LINKS;DEPENDS" ${ARGN})
  if(WIN32 AND NOT ARG_WINDOWS)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    BRIMVALE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRIMVALE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${target} PRIVATE ${BRIMVALE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM brimvale_test_headers)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  brimvale_warnings(${target})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
  # A fresh build folder has no timings of earlier runs: the tests of real programs start
  # first (ctest runs the costlier first), so that no long one is left to end the run alone.
  set(cost 0)
  if("faults" IN_LIST ARG_LABELS)
    set(cost 100)
  elseif("terminal" IN_LIST ARG_LABELS OR "windows" IN_LIST ARG_LABELS)
    set(cost 10)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "LANG=C.UTF-8" LABELS "${ARG_LABELS}" COST ${cost})
endfunction()

# A program the tests start (probes), built beside the test programs. WINDOWS as above.
function(brimvale_test_program target)
  if(BRIMVALE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOWS" "" "SOURCES;LINKS" ${ARGN})
  if(WIN32 AND NOT ARG_WINDOWS)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  brimvale_warnings(${target})
endfunction()

# The .cpp files of the calling folder for this system: name_posix.cpp everywhere but
# Windows, name_win32.cpp only there.
function(brimvale_folder_sources var)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
