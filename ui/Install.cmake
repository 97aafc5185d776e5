# The program's share folder (help file and its pictures) and the settings file that tells
# the program where that folder is: one in the build tree for running from there, one
# written at install time.

set(TCODER_SYSTEM_CONFIG_DIR "" CACHE PATH
    "System settings folder (empty: /etc/xdg for the prefixes /usr and /usr/local, else PREFIX/etc/xdg)")
include(${PROJECT_SOURCE_DIR}/cmake/SettingsFolder.cmake)

# Build tree: build/share/tcoder/Help/..., and build/xdg/ЖУВЕ/ТИМРА.conf pointing there.
# The help's picture goes there as the bitmaps the help viewer reads.
set(tcoder_build_share ${CMAKE_BINARY_DIR}/share/tcoder)
set(tcoder_build_help_file ${tcoder_build_share}/Help/Help.hlp)
add_custom_command(OUTPUT ${tcoder_build_help_file}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/help/Help.hlp
          ${tcoder_build_help_file}
  DEPENDS ${PROJECT_SOURCE_DIR}/help/Help.hlp VERBATIM)
tcoder_render_picture(${PROJECT_SOURCE_DIR}/help/graph.svg ${tcoder_build_share}/Help/graph
                      tcoder_help_pictures)
set(tcoder_help_files ${tcoder_build_help_file} ${tcoder_help_pictures})
add_custom_target(tcoder_help ALL DEPENDS ${tcoder_help_files})

string(REPLACE "\\" "\\\\" tcoder_build_share_value "${tcoder_build_share}")
string(REPLACE "\"" "\\\"" tcoder_build_share_value "${tcoder_build_share_value}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/xdg/ЖУВЕ/ТИМРА.conf
  CONTENT "[1.0]\nInstallDir=\"${tcoder_build_share_value}\"\n")

if(TARGET tcoder)
  add_dependencies(tcoder tcoder_help)
  install(TARGETS tcoder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(WIN32)
  # The installation folder holds the programs and Help\ beside them; the installer
  # records that folder in the registry (data/windows/tcoder.nsi).
  install(FILES ${tcoder_help_files} DESTINATION Help)
  return()
endif()
install(FILES ${tcoder_help_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/tcoder/Help)
install(FILES ${PROJECT_SOURCE_DIR}/data/tcoder.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/tcoder.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Where the program looks for the settings file of its own prefix, from its own folder.
file(RELATIVE_PATH tcoder_prefix_settings /${CMAKE_INSTALL_BINDIR} /${TCODER_PREFIX_SETTINGS})
# (Public: the window tests look there too.)
target_compile_definitions(tcoder_ui PUBLIC TCODER_PREFIX_SETTINGS="${tcoder_prefix_settings}")

set(tcoder_settings_stage ${CMAKE_CURRENT_BINARY_DIR}/installed-settings)
configure_file(${PROJECT_SOURCE_DIR}/data/settings.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/install-settings.cmake @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/install-settings.cmake)
