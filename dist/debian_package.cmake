# The Debian package: `cpack -G DEB` in a build tree. It holds what the
# install rules put under /usr and /etc, for the architecture of the
# toolchain that built the tree.

# Debian's name for the target, from the compiler's target triple.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE tavrex_target_triple OUTPUT_STRIP_TRAILING_WHITESPACE)
if(tavrex_target_triple MATCHES "^x86_64-")
    set(tavrex_deb_arch amd64)
elseif(tavrex_target_triple MATCHES "^i[3-6]86-")
    set(tavrex_deb_arch i386)
elseif(tavrex_target_triple MATCHES "^aarch64-")
    set(tavrex_deb_arch arm64)
elseif(tavrex_target_triple MATCHES "^arm.*eabihf$")
    set(tavrex_deb_arch armhf)
elseif(tavrex_target_triple MATCHES "^arm.*eabi$")
    set(tavrex_deb_arch armel)
else()
    message(WARNING "No Debian architecture known for the target ${tavrex_target_triple}; "
        "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE to build a package.")
    set(tavrex_deb_arch "")
endif()

# A static daemon needs nothing; a dynamic one needs its C library: musl
# for a musl toolchain, else glibc, whose version dpkg-shlibdeps reads off
# the binary where it can (a native build; a cross build's libraries are
# not in this machine's package database).
find_program(TAVREX_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TAVREX_DPKG_SHLIBDEPS)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
if(" ${CMAKE_EXE_LINKER_FLAGS} " MATCHES " -static ")
    # nothing
elseif(tavrex_musl_triplet)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS musl)
elseif(NOT CMAKE_CROSSCOMPILING AND TAVREX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()

set(TAVREX_PACKAGE_MAINTAINER "The tavrex-mouse developers <tavrex-mouse@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME tavrex-mouse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tavrex-mouse")
set(CPACK_PACKAGE_CONTACT "${TAVREX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard and mouse from a handheld's built-in keyboard")
set(CPACK_PACKAGE_DESCRIPTION [=[A small daemon for Linux devices with a keyboard and no pointing device.
It grabs the keyboard (/dev/input/event0, or the node given with
--keyboard), passes every key on through a virtual keyboard and mouse made
with uinput, and has a mouse mode in which the arrows move the pointer,
with acceleration, and three keys are the mouse buttons.

The package holds systemd units (for event0, and a template for a keyboard
at any path), an init script for SysV or busybox init, a udev rule that
names the uinput node /dev/input/uinput and a modules-load.d entry for
uinput.]=])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVREX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${tavrex_deb_arch})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# The daemon and what goes with it, and the package's own files (component
# deb), but not tavrex-mouse-static of a size-built tree (its own
# component): the package's daemon is the one linked against the system's
# C library.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")

# Install with DESTDIR, so that /etc lands in the package beside /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The init script is a conffile: an upgrade keeps the user's changes.
if(TAVREX_INSTALL_INIT_SCRIPT)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles "/etc/init.d/tavrex-mouse\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles)
endif()

set(CPACK_GENERATOR DEB)
include(CPack)
