# The Debian package (CPack DEB): `cpack -G DEB` in a build folder, or `make package`, which
# builds one configured for /usr without the tests. Its Depends come from the libraries the
# installed programs link (dpkg-shlibdeps), so no test library can get in.
set(CPACK_PACKAGE_NAME ${BRIMVALE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brimvale tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "setup editor and champion updater for Orvex door games")
set(CPACK_PACKAGE_CONTACT "Brimvale tools maintainers <brimvale-tools@localhost>")
set(CPACK_GENERATOR DEB)
# The package installs where the programs were built to look: the configured prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brimvale-tools_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; the Description line itself is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tools for sysops who run the Orvex Software family of door games on Linux:
 - trophix enters a new monthly and all-time champion into a game's
   champion file (*.CHP), keeping the old file as a .OLD backup;
 - bh_setup is the full-screen setup editor of Brimvale Hoard
   (BRIMVALE.CFG and the node table DOORINFO.DAT) for any terminal;
 - slbtool compiles, lists and shows the screen library BRIMVALE.SLB.
The package holds a compiled screen library and its sources; bh_setup uses
it in game folders that have no BRIMVALE.SLB of their own.")

include(CPack)
