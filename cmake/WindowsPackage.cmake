# SPDX-License-Identifier: GPL-3.0-or-later
# Windows: tallyfern.exe's icon and version resource, the Qt libraries and plugins installed beside
# it by windeployqt, the compiler's run-time libraries, and the CPack packages of the `windows`
# preset: a ZIP always, an NSIS installer when makensis is there, a WiX .msi when WiX is there.
# Kept free of the program's own sources so tests/test_windows_cross.sh can try it with MinGW.

get_filename_component(TALLYFERN_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(tallyfern_windows_package target)
    # Icon and version as Explorer shows them.
    set(TALLYFERN_ICO "${TALLYFERN_SOURCE_DIR}/assets/tallyfern.ico")
    configure_file(${TALLYFERN_SOURCE_DIR}/packaging/windows/tallyfern.rc.in ${PROJECT_BINARY_DIR}/tallyfern.rc @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/tallyfern.rc)

    # The installers show the licence; WiX takes it only as .txt or .rtf.
    configure_file(${TALLYFERN_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt COPYONLY)
    install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

    # windeployqt comes with Qt itself (Qt6::windeployqt, in Qt's tool folder); PATH is not searched,
    # so the copy that matches the Qt the program was built with is the one that runs.
    if(TARGET Qt6::Core)
        if(TARGET Qt6::windeployqt)
            set(windeployqt "$<TARGET_FILE:Qt6::windeployqt>")
        else()
            find_program(TALLYFERN_WINDEPLOYQT windeployqt windeployqt6
                HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin"
                NO_DEFAULT_PATH REQUIRED)
            set(windeployqt "${TALLYFERN_WINDEPLOYQT}")
        endif()
        # MSVC's run-time comes from InstallRequiredSystemLibraries below; MinGW's from windeployqt.
        set(runtime_option "")
        if(MSVC)
            set(runtime_option --no-compiler-runtime)
        endif()
        # Runs at install time, so `cmake --install` and every CPack package get the same folder.
        install(CODE "
            execute_process(
                COMMAND \"${windeployqt}\" --release --no-translations --no-system-d3d-compiler
                        --no-opengl-sw ${runtime_option} --verbose 0
                        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                COMMAND_ERROR_IS_FATAL ANY)")
    endif()

    # The C++ run-time DLLs (MSVC), so no redistributable needs installing first.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)

    set(generators ZIP)
    find_program(TALLYFERN_MAKENSIS makensis)
    if(TALLYFERN_MAKENSIS)
        list(APPEND generators NSIS)
    endif()
    find_program(TALLYFERN_WIX_CANDLE candle HINTS "$ENV{WIX}/bin")
    if(TALLYFERN_WIX_CANDLE)
        list(APPEND generators WIX)
    endif()
    set(CPACK_GENERATOR "${generators}" PARENT_SCOPE)

    set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tallyfern" PARENT_SCOPE)
    set(CPACK_PACKAGE_EXECUTABLES "tallyfern;Tallyfern 3.0" PARENT_SCOPE) # Start menu entry
    set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_BINARY_DIR}/LICENSE.txt" PARENT_SCOPE)
    set(CPACK_NSIS_DISPLAY_NAME "Tallyfern 3.0" PARENT_SCOPE)
    set(CPACK_NSIS_PACKAGE_NAME "Tallyfern 3.0" PARENT_SCOPE)
    set(CPACK_NSIS_MUI_ICON "${TALLYFERN_ICO}" PARENT_SCOPE)
    set(CPACK_NSIS_MUI_UNIICON "${TALLYFERN_ICO}" PARENT_SCOPE)
    set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\tallyfern.exe" PARENT_SCOPE)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON PARENT_SCOPE)
    set(CPACK_NSIS_URL_INFO_ABOUT "https://github.com/tallyfern/tallyfern" PARENT_SCOPE)
    # WiX: a fixed upgrade code, so a newer .msi replaces an older one.
    set(CPACK_WIX_UPGRADE_GUID "8E0C6B1A-3F51-4C9B-9D1E-6A2F7C0B5D43" PARENT_SCOPE)
    set(CPACK_WIX_PRODUCT_ICON "${TALLYFERN_ICO}" PARENT_SCOPE)
endfunction()
