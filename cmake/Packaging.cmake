# cpack -G DEB: a package for Debian 12 that apt can install with its dependencies.
set(CPACK_PACKAGE_NAME tcoder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Teaching tool: state assignment of finite automata for T flip-flops")
set(CPACK_PACKAGE_DESCRIPTION
    "A program for a course on digital automata. Enter the transition table of a\n\
finite automaton; the program gives every state a binary code of the shortest\n\
length, chosen so that frequent transitions toggle few T flip-flops, and\n\
reports the coding quality. The interface is in Russian.\n\
.\n\
The command-line tool tcoder-cli codes many tables at once, reads machines\n\
written in KISS2 and compares the codes with the best possible ones.")
set(CPACK_PACKAGE_CONTACT "${TCODER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TCODER_HOMEPAGE}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: the X11/Wayland platform
# plugins, the toolkit's Russian texts and the fonts the windows use. The pictures are
# bitmaps, which the toolkit reads without a plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core,\
 fonts-liberation, fonts-roboto-unhinted")
# The settings file goes to /etc/xdg (cmake/SettingsFolder.cmake), so the package is staged
# with DESTDIR and installs below /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The settings file is configuration: an administrator's change survives upgrades.
if(COMMAND tcoder_settings_folder)
  tcoder_settings_folder(${CPACK_PACKAGING_INSTALL_PREFIX} tcoder_settings)
  file(WRITE ${CMAKE_BINARY_DIR}/deb-control/conffiles "${tcoder_settings}/ЖУВЕ/ТИМРА.conf\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb-control/conffiles)
endif()
include(CPack)
