# Install rules and the Debian package of the Linux program (`cmake --install`, `cpack`).
# Installed under the prefix: the program, its desktop entry (named after the application identity,
# which notifications carry as their desktop entry), the icons in the hicolor theme, the AppStream
# metainfo, a manual page and the package's documents. The package's copy of the program is marked
# as coming from a Debian package (bundle_kind.py); the build's program keeps its mark.
include(GNUInstallDirs)

set(KELVARO_RELEASE_DATE "2026-12-15" CACHE STRING "release date of this version (YYYY-MM-DD), for the changelog and the metainfo")
set(KELVARO_MAINTAINER "Kelvaro <desktop@${KELVARO_SERVICE_HOST}>" CACHE STRING "the package's maintainer")
set(KELVARO_DEB_RELEASE "1" CACHE STRING "Debian revision of the package")

set(identity app.kelvaro.desktop)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})

configure_file(${here}/${identity}.metainfo.xml.in ${generated}/${identity}.metainfo.xml @ONLY)
execute_process(COMMAND date -u -d "${KELVARO_RELEASE_DATE}" -R
                OUTPUT_VARIABLE KELVARO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${here}/changelog.Debian.in ${generated}/changelog.Debian @ONLY)
# Compressed without names or times, so the same sources give the same bytes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${here}/kelvaro.1)
foreach(pair "${generated}/changelog.Debian|changelog.Debian.gz" "${here}/kelvaro.1|kelvaro.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${generated}/${to} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(TARGETS kelvaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${here}/${identity}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${identity}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 32 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${identity}.png)
endforeach()
install(FILES ${generated}/kelvaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${here}/copyright ${generated}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvaro)

# Packaging takes the program as built: `cmake --install` and `cpack` never start a build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvaro)
set(CPACK_PACKAGE_VENDOR Kelvaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop program of the Kelvaro online German course")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KELVARO_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVARO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${KELVARO_SERVICE_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kelvaro teaches German to Vietnamese speakers online. This program shows the
course's chat page in a desktop window, keeps an icon with a Vietnamese menu
in the system tray, turns the page's notifications into desktop
notifications, lets the page use keyboard shortcuts and opens kelvaro:// links.")
# After the files are staged and before they are packed: the staged program's mark.
set(KELVARO_BUNDLE_KIND_SCRIPT ${here}/../bundle_kind.py)
configure_file(${here}/mark_staged_program.cmake.in ${generated}/mark_staged_program.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${generated}/mark_staged_program.cmake)
include(CPack)
