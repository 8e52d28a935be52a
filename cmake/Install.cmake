# Installation as a Linux desktop program, and the Debian package built from
# it. Included after every subdirectory, so that it sees all program targets;
# the log viewer's files go in only once its target exists.
include(GNUInstallDirs)

set(VORNETH_ICON_SIZES_PX 16 32 48 64 128 256)
set(VORNETH_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)
set(VORNETH_MAN_DIR ${PROJECT_SOURCE_DIR}/resources/man)

# The programs and their manual pages: the version filled in, then compressed
# the way Debian keeps manual pages (gzip -9n, no name or time stored).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VORNETH_PROGRAMS vorneth vorneth-cli vorneth-ecusim vorneth-logview)
set(VORNETH_MAN_PAGES "")
foreach(program ${VORNETH_PROGRAMS})
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(VERSION ${PROJECT_VERSION})
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${VORNETH_MAN_DIR}/${program}.1 ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${page}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND VORNETH_MAN_PAGES ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The format of the vehicle definitions files, beside the programs that read them.
foreach(page vorneth-definitions.5)
  string(REGEX MATCH "[0-9]$" section ${page})
  set(VERSION ${PROJECT_VERSION})
  set(built ${PROJECT_BINARY_DIR}/man/${page})
  configure_file(${VORNETH_MAN_DIR}/${page} ${built} @ONLY)
  add_custom_command(OUTPUT ${built}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${built}
    DEPENDS ${built}
    VERBATIM)
  list(APPEND VORNETH_MAN_PAGES ${built}.gz)
  install(FILES ${built}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(vorneth_man_pages ALL DEPENDS ${VORNETH_MAN_PAGES})

if(TARGET vorneth)
  install(FILES ${VORNETH_DESKTOP_DIR}/${VORNETH_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vorneth.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${VORNETH_APP_ID}.svg)
  foreach(size ${VORNETH_ICON_SIZES_PX})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/png/vorneth-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${VORNETH_APP_ID}.png)
  endforeach()

  set(VORNETH_METAINFO_LOGVIEW "")
  if(TARGET vorneth-logview)
    set(VORNETH_METAINFO_LOGVIEW "\n    <binary>vorneth-logview</binary>")
  endif()
  configure_file(${VORNETH_DESKTOP_DIR}/${VORNETH_APP_ID}.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/${VORNETH_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${VORNETH_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

if(TARGET vorneth-logview)
  install(FILES ${VORNETH_DESKTOP_DIR}/${VORNETH_LOGVIEW_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# Debian wants the licence of every package beside its documentation, in a
# folder named after the package.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorneth)

# cpack -G DEB: one package, its library dependencies computed by
# dpkg-shlibdeps from the installed programs.
set(CPACK_PACKAGE_NAME vorneth)
set(CPACK_PACKAGE_VENDOR "Halvernik Tuning")
set(CPACK_PACKAGE_CONTACT "Halvernik Tuning <vorneth@halvernik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data logger and scan tool for early-1990s engine control units")
set(CPACK_PACKAGE_DESCRIPTION
  "Vorneth talks to the engine control unit of an early-1990s car over a serial\n"
  "cable: live engine values in metric or imperial units, CSV logging, trouble\n"
  "codes, learned memory reset, learned tables, and a wideband air/fuel sensor\n"
  "beside the ECU. Includes the command-line companion vorneth-cli and the\n"
  "ECU simulator vorneth-ecusim.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.halvernik.example/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
