# SPDX-License-Identifier: GPL-3.0-or-later
# The compiler and linker flags Debian builds its own packages with (dpkg-buildflags, with every
# hardening option: _FORTIFY_SOURCE, the stack protector, RELRO and bind-now), so the package is
# built the same way. The release preset turns this on; dpkg-buildflags is asked at configure time.
option(TALLYFERN_DPKG_BUILDFLAGS "Build with the flags of dpkg-buildflags (Linux)" OFF)
if(NOT TALLYFERN_DPKG_BUILDFLAGS OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

find_program(TALLYFERN_DPKG_BUILDFLAGS_TOOL dpkg-buildflags)
if(TALLYFERN_DPKG_BUILDFLAGS_TOOL)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run in the source tree: its -ffile-prefix-map then maps the source folder to ".".
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${TALLYFERN_DPKG_BUILDFLAGS_TOOL} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE dpkg_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
else()
    # Not a Debian system: the same hardening by hand.
    message(STATUS "dpkg-buildflags not found: using the equivalent hardening flags")
    set(dpkg_CPPFLAGS "-D_FORTIFY_SOURCE=2")
    set(dpkg_CXXFLAGS "-g -O2 -fstack-protector-strong -Wformat -Werror=format-security")
    set(dpkg_LDFLAGS "-Wl,-z,relro -Wl,-z,now")
endif()
message(STATUS "Debian build flags: ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS} | ${dpkg_LDFLAGS}")

string(APPEND CMAKE_CXX_FLAGS " ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}")
# Debian's -O2 stands: the Release configuration adds NDEBUG only.
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${dpkg_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${dpkg_LDFLAGS}")
