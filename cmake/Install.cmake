# Where `cmake --install` puts things (GNU folders under --prefix, DESTDIR honoured):
#   bin/trophix, bin/bh_setup, bin/slbtool
#   share/man/man1/{trophix,bh_setup,slbtool}.1.gz
#   share/brimvale-tools/      BRIMVALE.SLB, and the screen sources in screens/
#   share/doc/brimvale-tools/  README.md, docs/ and LICENSE
# bh_setup is built knowing the data folder under the configured CMAKE_INSTALL_PREFIX, so
# install with the prefix it was configured with.
#
# Windows (cmake/WindowsPackage.cmake, the zip of `make package-windows`): one folder, as a
# sysop unpacks it: the .exe files with BRIMVALE.SLB beside them (where bh_setup.exe looks),
# README.txt and LICENSE.txt, screens\ with the sources, docs\ as HTML and text.
include(GNUInstallDirs)

set(BRIMVALE_PACKAGE_NAME brimvale-tools)
if(WIN32)
  set(BRIMVALE_INSTALL_BIN_DIR .)
  set(BRIMVALE_INSTALL_DATA_DIR .)
else()
  set(BRIMVALE_INSTALL_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(BRIMVALE_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${BRIMVALE_PACKAGE_NAME})
endif()
set(BRIMVALE_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${BRIMVALE_PACKAGE_NAME})
set(BRIMVALE_FULL_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/${BRIMVALE_PACKAGE_NAME})
# bh_setup reaches the installed library through its file names, which hold 78 characters.
# (On Windows it takes the folder of bh_setup.exe wherever that is.)
string(LENGTH "${BRIMVALE_FULL_DATA_DIR}/BRIMVALE.SLB" length)
if(length GREATER 78 AND NOT WIN32)
  message(WARNING "${BRIMVALE_FULL_DATA_DIR}/BRIMVALE.SLB is longer than 78 characters: "
    "bh_setup cannot open it there. Choose a shorter CMAKE_INSTALL_PREFIX.")
endif()

# A program the package holds: its --version (from project(VERSION)) and its place in bin/;
# on Windows also its version resource and manifest.
function(brimvale_program target)
  target_compile_definitions(${target} PRIVATE BRIMVALE_VERSION="${PROJECT_VERSION}")
  install(TARGETS ${target} RUNTIME DESTINATION ${BRIMVALE_INSTALL_BIN_DIR})
  if(WIN32)
    brimvale_windows_resources(${target})
  endif()
endfunction()

# Installed folders are 0755 whatever the umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
  return()
endif()

install(FILES README.md DESTINATION ${BRIMVALE_INSTALL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${BRIMVALE_INSTALL_DOC_DIR}/docs)

# The MIT licence. The Debian package leaves it out (OFF): its copyright file in
# /usr/share/doc/brimvale-tools carries the same text, machine-readable.
option(BRIMVALE_INSTALL_LICENSE "Install LICENSE with the documentation" ON)
if(BRIMVALE_INSTALL_LICENSE)
  install(FILES LICENSE DESTINATION ${BRIMVALE_INSTALL_DOC_DIR})
endif()

# An install under another prefix than the configured one gives a bh_setup that looks for
# its screens elsewhere: say so at install time.
install(CODE "
  if(NOT \"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(WARNING \"bh_setup was configured for ${CMAKE_INSTALL_PREFIX} and looks for its installed \"
      \"screen library in ${BRIMVALE_FULL_DATA_DIR}; this install goes to \${CMAKE_INSTALL_PREFIX}. \"
      \"Configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} to match.\")
  endif()")
