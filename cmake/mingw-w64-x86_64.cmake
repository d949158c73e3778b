# Cross-build for 64-bit Windows with Debian's mingw-w64 (the -posix thread model, which
# std::thread and std::mutex need), and run what was built under wine.
#
#   cmake --preset windows          (CMakePresets.json; `make test-windows` does it all)
#
# The programs are static console programs: no MinGW runtime DLLs to ship beside them.
# Tests, and the screen library compiler during the build, run through
# CMAKE_CROSSCOMPILING_EMULATOR: wine with its prefix inside the build folder (never the
# user's home) and its messages off. Start `wineserver -p` for that prefix first, or every
# program costs a wine start-up of seconds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRIMVALE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIMVALE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIMVALE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIMVALE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRIMVALE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# localtime_r and the other thread-safe forms, which mingw-w64's <time.h> gives on request.
set(CMAKE_CXX_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS")

# wine, its prefix in the build folder. WINEDLLOVERRIDES keeps a fresh prefix from asking
# for Mono and Gecko, which these console programs never use.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
        wine)
