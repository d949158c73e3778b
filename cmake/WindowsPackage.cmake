# The Windows zip (`make package-windows`: build-windows/brimvale-tools-<version>-win64.zip),
# laid out as a sysop unpacks and runs it:
#   trophix.exe bh_setup.exe slbtool.exe   stripped, with version resource and manifest
#   BRIMVALE.SLB                           beside bh_setup.exe, where it looks for it
#   README.txt LICENSE.txt                 CR LF text
#   screens\*.scr screens\README.txt       the library's sources and how to rebuild it
#   docs\*.html                            README.md and docs/*.md (cmark-gfm)
#   docs\screens-preview.txt docs\{trophix,bh_setup,slbtool}.txt   the manual pages (groff)
# Included by Install.cmake in the Windows build only.

# The version resource and manifest of one program (packaging/windows/program.rc.in).
set(BRIMVALE_WINDOWS_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/windows)
set(version_dots "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(BRIMVALE_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/brimvale-tools.manifest)
configure_file(${BRIMVALE_WINDOWS_PACKAGING}/brimvale-tools.manifest ${BRIMVALE_WINDOWS_MANIFEST} @ONLY)
function(brimvale_windows_resources target)
  if(target STREQUAL "trophix")
    set(description "Enters new champions into the champion file of an Orvex door game")
  elseif(target STREQUAL "bh_setup")
    set(description "Setup editor of the door game Brimvale Hoard")
  elseif(target STREQUAL "slbtool")
    set(description "Compiles, lists and shows the Brimvale Hoard screen library")
  else()
    message(FATAL_ERROR "brimvale_windows_resources: no description for ${target}")
  endif()
  set(name ${target})
  set(version_commas "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(manifest ${BRIMVALE_WINDOWS_MANIFEST})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${BRIMVALE_WINDOWS_PACKAGING}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the manifest when it compiles the .rc file.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
endfunction()

# The documentation, rendered for Windows into build-windows/windows-docs.
find_program(BRIMVALE_CMARK cmark-gfm)
find_program(BRIMVALE_GROFF groff)
set(docs_out ${CMAKE_BINARY_DIR}/windows-docs)
if(BRIMVALE_CMARK AND BRIMVALE_GROFF)
  file(GLOB markdown CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
  add_custom_command(
    OUTPUT ${docs_out}/README.txt
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${docs_out} -DVERSION=${PROJECT_VERSION}
            -DCMARK=${BRIMVALE_CMARK} -DGROFF=${BRIMVALE_GROFF}
            -P ${BRIMVALE_WINDOWS_PACKAGING}/render_docs.cmake
    DEPENDS ${BRIMVALE_WINDOWS_PACKAGING}/render_docs.cmake ${BRIMVALE_WINDOWS_PACKAGING}/README.txt
            ${BRIMVALE_WINDOWS_PACKAGING}/screens-README.txt ${CMAKE_SOURCE_DIR}/README.md
            ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/docs/screens-preview.txt ${markdown}
            ${CMAKE_SOURCE_DIR}/man/trophix.1 ${CMAKE_SOURCE_DIR}/man/bh_setup.1 ${CMAKE_SOURCE_DIR}/man/slbtool.1
    COMMENT "Documentation for the Windows zip"
    VERBATIM)
  add_custom_target(windows_docs ALL DEPENDS ${docs_out}/README.txt)
  install(FILES ${docs_out}/README.txt ${docs_out}/LICENSE.txt DESTINATION .)
  install(FILES ${docs_out}/screens/README.txt DESTINATION screens)
  install(DIRECTORY ${docs_out}/docs/ DESTINATION docs)
else()
  message(WARNING "cmark-gfm or groff not found (Debian: cmark-gfm, groff-base): the Windows zip "
    "cannot be made here (make package-windows installs them)")
  install(CODE "message(FATAL_ERROR \"The Windows documentation needs cmark-gfm and groff: install them and configure again\")")
endif()

# The zip itself: `cpack` in the build folder (CPack's ZIP generator, which strips the
# programs), named with the version. Its files are at its top: Windows' "Extract All" puts
# them into a folder named after the zip, and a folder inside that would make the name of
# BRIMVALE.SLB beside bh_setup.exe twice as long (bh_setup takes at most 78 characters).
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${BRIMVALE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${BRIMVALE_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
