# SPDX-License-Identifier: GPL-3.0-or-later
# Installing and packaging: the program, its desktop entry and its icon where a Linux desktop
# finds them, and a Debian package built by CPack (`make package`).
include(GNUInstallDirs)

install(TARGETS tallyfern RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/tallyfern.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_PACKAGE_NAME tallyfern)
set(CPACK_PACKAGE_VENDOR "Tallyfern")
set(CPACK_PACKAGE_CONTACT "Tallyfern developers <tallyfern@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop quiz program for schools")
set(CPACK_PACKAGE_DESCRIPTION "Students take multiple-choice tests that are scored and stored on the \
computer; an administrator imports the questions from a CSV file and browses the results.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins (xcb, wayland) are not found by shlibdeps: Qt loads them at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, sqlite3")
include(CPack)
