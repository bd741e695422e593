# SPDX-License-Identifier: GPL-3.0-or-later
# Windows: tallyfern.exe's icon and version resource, the DLLs and Qt plugins it needs installed
# beside it, and the CPack packages: a ZIP always, an NSIS installer when makensis is there, a WiX
# .msi when WiX is there. MSVC builds (vcpkg) deploy Qt with windeployqt; MinGW builds, whose
# cross-built Qt has no windeployqt, with the list below and the DLLs the installed files import.

get_filename_component(TALLYFERN_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(tallyfern_windows_package target)
    # Icon and version as Explorer shows them.
    set(TALLYFERN_ICO "${TALLYFERN_SOURCE_DIR}/assets/tallyfern.ico")
    configure_file(${TALLYFERN_SOURCE_DIR}/packaging/windows/tallyfern.rc.in ${PROJECT_BINARY_DIR}/tallyfern.rc @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/tallyfern.rc)

    # The installers show the licence; WiX takes it only as .txt or .rtf.
    configure_file(${TALLYFERN_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt COPYONLY)
    install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
    # Group Policy's administrative template for the lab's server setting (src/lab/LabSetting.cpp),
    # which IT copies into PolicyDefinitions (docs/it-guide.md).
    install(FILES ${TALLYFERN_SOURCE_DIR}/packaging/windows/Tallyfern.admx DESTINATION policy)
    install(FILES ${TALLYFERN_SOURCE_DIR}/packaging/windows/en-US/Tallyfern.adml DESTINATION policy/en-US)

    if(MSVC)
        tallyfern_deploy_with_windeployqt(${target})
        # The C++ run-time DLLs, so no redistributable needs installing first.
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
        include(InstallRequiredSystemLibraries)
    else()
        tallyfern_deploy_imported_dlls(${target})
        # The licences of the libraries those DLLs and the program hold, as the MinGW toolchain
        # built them (packaging/windows/licenses/README.txt says which file holds which).
        install(DIRECTORY ${TALLYFERN_SOURCE_DIR}/packaging/windows/licenses/ DESTINATION licenses)
    endif()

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
    # The program is 64-bit, and so is its installer: it installs into Program Files, not
    # Program Files (x86), and needs no 32-bit Windows (nor, under Wine, a 32-bit Wine).
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64" PARENT_SCOPE)
    if(TALLYFERN_MAKENSIS AND NOT CMAKE_HOST_WIN32)
        set(CPACK_NSIS_EXECUTABLE "${TALLYFERN_SOURCE_DIR}/packaging/windows/makensis-amd64" PARENT_SCOPE)
    endif()
    set(CPACK_NSIS_URL_INFO_ABOUT "https://github.com/tallyfern/tallyfern" PARENT_SCOPE)
    # WiX: a fixed upgrade code, so a newer .msi replaces an older one.
    set(CPACK_WIX_UPGRADE_GUID "8E0C6B1A-3F51-4C9B-9D1E-6A2F7C0B5D43" PARENT_SCOPE)
    set(CPACK_WIX_PRODUCT_ICON "${TALLYFERN_ICO}" PARENT_SCOPE)
endfunction()

# windeployqt comes with Qt itself (Qt6::windeployqt, in Qt's tool folder); PATH is not searched,
# so the copy that matches the Qt the program was built with is the one that runs.
function(tallyfern_deploy_with_windeployqt target)
    if(TARGET Qt6::windeployqt)
        set(windeployqt "$<TARGET_FILE:Qt6::windeployqt>")
    else()
        find_program(TALLYFERN_WINDEPLOYQT windeployqt windeployqt6
            HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin"
            NO_DEFAULT_PATH REQUIRED)
        set(windeployqt "${TALLYFERN_WINDEPLOYQT}")
    endif()
    # Runs at install time, so `cmake --install` and every CPack package get the same folder; the
    # compiler's run-time comes from InstallRequiredSystemLibraries.
    install(CODE "
        execute_process(
            COMMAND \"${windeployqt}\" --release --no-translations --no-system-d3d-compiler
                    --no-opengl-sw --no-compiler-runtime --verbose 0
                    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
            COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

# The Qt plugins the program loads at run time go in their folders beside it (Qt looks there
# first); then every DLL that the program and those plugins import, and the DLLs those import,
# is copied from the folders of Qt, the other libraries and the compiler's run-time. What is found
# in none of them is Windows' own (KERNEL32.dll, USER32.dll, ...) and stays out.
function(tallyfern_deploy_imported_dlls target)
    set(plugins
        "platforms|Qt6::QWindowsIntegrationPlugin"   # the windows of Windows
        "styles|Qt6::QWindowsVistaStylePlugin"      # Windows' look for the native dialogs
        "imageformats|Qt6::QJpegPlugin"             # the questions' pictures
        "imageformats|Qt6::QICOPlugin")
    set(installed_plugins)
    foreach(pair IN LISTS plugins)
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 folder)
        list(GET pair 1 plugin)
        install(FILES "$<TARGET_FILE:${plugin}>" DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
        list(APPEND installed_plugins "${CMAKE_INSTALL_BINDIR}/${folder}/$<TARGET_FILE_NAME:${plugin}>")
    endforeach()

    # The libraries' DLLs: Qt's, then the bin folder of every root the toolchain finds libraries
    # in (libsodium, libpq, OpenSSL, zlib, libxlsxwriter), ahead of the compiler's run-time DLLs:
    # libstdc++ and libgcc beside the compiler's own libraries, libwinpthread with the MinGW
    # headers' libraries, a folder that holds another zlib1.dll. The first folder to hold a name
    # gives it.
    set(dll_folders "$<TARGET_FILE_DIR:Qt6::Core>")
    if(SODIUM_PREFIX)
        list(APPEND dll_folders "${SODIUM_PREFIX}/bin")
    endif()
    foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
        file(GLOB root_dlls "${root}/bin/*.dll")
        if(root_dlls)
            list(APPEND dll_folders "${root}/bin")
        endif()
    endforeach()
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}")
            get_filename_component(folder "${found}" DIRECTORY)
            get_filename_component(folder "${folder}" REALPATH)
            list(APPEND dll_folders "${folder}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES dll_folders)

    # CMake looks the imported names up in lower case, and on Linux a folder's names are not
    # found so ("qt6core.dll" is not Qt6Core.dll): a folder of lower-case links stands for the
    # folders there, and each DLL found through it is installed under its own name.
    install(CODE "
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        set(plugins \"${installed_plugins}\")
        list(TRANSFORM plugins PREPEND \"\${root}/\")
        set(folders \"${dll_folders}\")
        if(NOT CMAKE_HOST_WIN32)
            set(links \"${PROJECT_BINARY_DIR}/dll-names\")
            file(REMOVE_RECURSE \"\${links}\")
            file(MAKE_DIRECTORY \"\${links}\")
            foreach(folder IN LISTS folders)
                file(GLOB folder_dlls \"\${folder}/*.dll\")
                foreach(dll IN LISTS folder_dlls)
                    get_filename_component(name \"\${dll}\" NAME)
                    string(TOLOWER \"\${name}\" name)
                    if(NOT EXISTS \"\${links}/\${name}\")
                        file(CREATE_LINK \"\${dll}\" \"\${links}/\${name}\" SYMBOLIC)
                    endif()
                endforeach()
            endforeach()
            set(folders \"\${links}\")
        endif()
        file(GET_RUNTIME_DEPENDENCIES
            EXECUTABLES \"\${root}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
            MODULES \${plugins}
            DIRECTORIES \${folders}
            PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
            RESOLVED_DEPENDENCIES_VAR dlls
            UNRESOLVED_DEPENDENCIES_VAR windows_dlls)
        if(NOT dlls)
            message(FATAL_ERROR \"no DLLs found for $<TARGET_FILE_NAME:${target}> in ${dll_folders}\")
        endif()
        set(copied \${plugins})
        foreach(dll IN LISTS dlls)
            get_filename_component(dll \"\${dll}\" REALPATH)
            file(INSTALL \"\${dll}\" DESTINATION \"\${root}/${CMAKE_INSTALL_BINDIR}\")
            get_filename_component(name \"\${dll}\" NAME)
            list(APPEND copied \"\${root}/${CMAKE_INSTALL_BINDIR}/\${name}\")
        endforeach()
        # A stripped install (CPack's) strips these too: Debian's libstdc++-6.dll alone is 23 MB
        # with its symbols and 2 MB without.
        if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
            foreach(file IN LISTS copied)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endfunction()
