# SPDX-License-Identifier: GPL-3.0-or-later
# Installing and packaging. Linux: the program, its manual page, its desktop entry, AppStream
# metadata and icons where desktops and software centres look, and a Debian package built by CPack
# (`make package`). Windows: cmake/WindowsPackage.cmake (the Qt libraries beside the program, a ZIP
# and an installer).
include(GNUInstallDirs)

set(TALLYFERN_APP_ID io.github.tallyfern.Tallyfern)

install(TARGETS tallyfern RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX AND NOT APPLE AND CMAKE_STRIP)
    # A stripped install (CPack's, or --strip) also drops the compiler's notes, as Debian's dh_strip does.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallyfern\" COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()

if(UNIX AND NOT APPLE)
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tallyfern)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/${TALLYFERN_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/${TALLYFERN_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${doc_dir})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tallyfern)

    # The manual page and the Debian changelog go compressed, as Debian installs them; gzip -n
    # leaves out the time stamp, so the same source gives the same package.
    find_program(TALLYFERN_GZIP gzip REQUIRED)
    set(compressed)
    foreach(pair "docs/tallyfern.1|tallyfern.1.gz" "packaging/debian/changelog|changelog.Debian.gz")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 source)
        list(GET pair 1 target)
        add_custom_command(
            OUTPUT ${PROJECT_BINARY_DIR}/${target}
            COMMAND ${TALLYFERN_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${PROJECT_BINARY_DIR}/${target}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source})
        list(APPEND compressed ${PROJECT_BINARY_DIR}/${target})
    endforeach()
    add_custom_target(tallyfern_compressed_docs ALL DEPENDS ${compressed})
    add_dependencies(tallyfern tallyfern_compressed_docs) # `cmake --install` after building the program alone
    install(FILES ${PROJECT_BINARY_DIR}/tallyfern.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${doc_dir})
endif()

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
    tallyfern_windows_package(tallyfern)
endif()

set(CPACK_PACKAGE_NAME tallyfern)
set(CPACK_PACKAGE_VENDOR "The Tallyfern project")
set(TALLYFERN_PACKAGE_MAINTAINER "The Tallyfern project <tallyfern@users.noreply.github.com>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${TALLYFERN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiple-choice tests for a school, kept on this computer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/tallyfern/tallyfern")
set(CPACK_STRIP_FILES ON)

# Debian: the long description's lines stay within 80 columns (dpkg and lintian show them as written).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tallyfern is a quiz program for schools. A student types a name and a roll
number, picks a class and takes a multiple-choice test on the current subject;
the program scores the test, shows the result and stores it.
.
An administrator, behind a password, imports the questions from a CSV file and
browses and searches the stored results. All data stays in one file per user
account; the program uses no network and no server.")
# A Debian revision: the package is built from an upstream version, and its Debian changelog
# (packaging/debian/changelog) names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
if(UNIX)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The platform plugins (xcb, wayland) are not found by shlibdeps: Qt loads them at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, sqlite3")
include(CPack)
