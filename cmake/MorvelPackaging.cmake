# Install rules and packages (CPack): a Debian package on Linux, a disk image
# holding the application bundle on macOS. scripts/package makes the Release
# package of the system it runs on; by hand: `cpack -G DEB` in a build folder.

set(MORVEL_PROGRAM morvel)
set(MORVEL_IDENTIFIER com.morvel.desktop)
set(MORVEL_PRODUCT_NAME Morvel)
set(MORVEL_SUMMARY "Desktop app of the Morvel web service")
# Lines of at most 80 characters, as a Debian description wants them.
set(MORVEL_DESCRIPTION "Morvel opens the Morvel web application in a desktop window of its own,
with the standard Edit and Window menus. The pages come from the Morvel
service; cookies and site storage are kept between runs.")
set(MORVEL_RELEASE_DATE 2026-12-14)
set(MORVEL_COPYRIGHT_YEAR 2026)
set(MORVEL_RELEASE_DATE_RFC2822 "Mon, 14 Dec 2026 12:00:00 +0000")
set(MORVEL_PACKAGE_MAINTAINER "Morvel <packages@morvel.com>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME ${MORVEL_PROGRAM})
set(CPACK_PACKAGE_VENDOR ${MORVEL_PRODUCT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${MORVEL_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION ${MORVEL_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The packaging marker's text, read from its one definition in the sources.
set(marker_source ${PROJECT_SOURCE_DIR}/src/commands/app/app_commands.cpp)
file(STRINGS ${marker_source} marker_lines REGEX "morvel_packaging_marker\\[[0-9]+\\] = \"")
list(LENGTH marker_lines marker_count)
string(REGEX REPLACE ".*= \"([^\"]*)\".*" "\\1" MORVEL_PACKAGING_MARKER "${marker_lines}")
string(LENGTH "${MORVEL_PACKAGING_MARKER}" marker_length)
if(NOT marker_count EQUAL 1 OR NOT marker_length EQUAL 27)
  message(FATAL_ERROR "the 27-byte packaging marker is not defined once in ${marker_source}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${marker_source})

# The package kind written into the marker of the packaged program (its last
# three letters), per CPack generator; a generator not named keeps the marker
# as built. The build's own program is never changed.
set(CPACK_MORVEL_MARKER ${MORVEL_PACKAGING_MARKER})
set(CPACK_MORVEL_PROGRAM ${MORVEL_INSTALL_BINDIR}/${MORVEL_PROGRAM})
set(CPACK_MORVEL_KIND_DEB DEB)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/MorvelMarkPackage.cmake)

if(UNIX AND NOT APPLE)
  include(GNUInstallDirs)
  set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
  set(generated ${PROJECT_BINARY_DIR}/packaging)
  # The manual page's one-line description starts in lower case.
  string(SUBSTRING "${MORVEL_SUMMARY}" 0 1 first)
  string(SUBSTRING "${MORVEL_SUMMARY}" 1 -1 rest)
  string(TOLOWER "${first}" first)
  set(MORVEL_SUMMARY_LOWER "${first}${rest}")

  install(TARGETS morvel RUNTIME DESTINATION ${MORVEL_INSTALL_BINDIR})
  # WebKit loads every shared object of this folder into each web process.
  install(TARGETS morvel_webext LIBRARY DESTINATION ${MORVEL_INSTALL_WEBEXTDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  # Desktop integration: the launcher entry (its icon name and window class
  # tie it to the running window; on Wayland the application id does) and
  # the software-centre description.
  configure_file(${packaging}/${MORVEL_IDENTIFIER}.desktop.in
                 ${generated}/${MORVEL_IDENTIFIER}.desktop @ONLY)
  configure_file(${packaging}/${MORVEL_IDENTIFIER}.metainfo.xml.in
                 ${generated}/${MORVEL_IDENTIFIER}.metainfo.xml @ONLY)
  install(FILES ${generated}/${MORVEL_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${generated}/${MORVEL_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(pair IN ITEMS "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 size)
    install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            RENAME ${MORVEL_IDENTIFIER}.png)
  endforeach()

  # The application-resources folder of the path commands ("<prefix>/share/<identifier>").
  install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/${MORVEL_IDENTIFIER})

  # Manual page, changelog and copyright, as a Debian package carries them.
  configure_file(${packaging}/morvel.1.in ${generated}/${MORVEL_PROGRAM}.1 @ONLY)
  configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
  configure_file(${packaging}/copyright.in ${generated}/copyright @ONLY)
  set(compressed)
  foreach(name IN ITEMS ${MORVEL_PROGRAM}.1 changelog)
    add_custom_command(OUTPUT ${generated}/${name}.gz
      COMMAND gzip -9nc ${generated}/${name} > ${generated}/${name}.gz
      DEPENDS ${generated}/${name}
      VERBATIM)
    list(APPEND compressed ${generated}/${name}.gz)
  endforeach()
  add_custom_target(morvel_package_docs ALL DEPENDS ${compressed})
  install(FILES ${generated}/${MORVEL_PROGRAM}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${generated}/changelog.gz ${generated}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MORVEL_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Dependencies computed from the program and the extension (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(APPLE)
  include(MorvelDiskImage)
endif()

include(CPack)
