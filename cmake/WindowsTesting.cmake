# Tests of the Windows build (cross-built with cmake/mingw-w64-x86_64.cmake, run under wine).
#
# find_package(GTest) would find the Linux GoogleTest: build Debian's GoogleTest sources
# (package googletest, /usr/src/googletest) with the cross compiler instead.
set(BRIMVALE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(NOT EXISTS ${BRIMVALE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${BRIMVALE_GOOGLETEST_SOURCE} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRIMVALE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main gmock)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()

# What the tests that start wine themselves need (the emulator's settings, as variables).
find_program(BRIMVALE_WINE wine REQUIRED)
set(BRIMVALE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(BRIMVALE_WINE_ENVIRONMENT "WINEPREFIX=${BRIMVALE_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
