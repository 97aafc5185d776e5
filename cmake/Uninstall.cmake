# `cmake -P BUILD/uninstall.cmake` takes back what `cmake --install BUILD` put in place: every
# file of the install manifest, then the folders that are tcoder's own, once empty. Shared
# folders (bin, share/applications, ...) stay. A script rather than a target, so that running
# it as root builds nothing and leaves no root-owned files in the build folder.

set(tcoder_own_dirs
  ${CMAKE_INSTALL_FULL_DATADIR}/tcoder/Help
  ${CMAKE_INSTALL_FULL_DATADIR}/tcoder
  ${CMAKE_INSTALL_FULL_DATADIR}/doc/tcoder)
if(COMMAND tcoder_settings_folder)
  tcoder_settings_folder("${CMAKE_INSTALL_PREFIX}" tcoder_settings)
  list(APPEND tcoder_own_dirs ${tcoder_settings}/ЖУВЕ)
endif()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY CONTENT [[
set(manifest "@CMAKE_BINARY_DIR@/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} is written by cmake --install")
endif()
file(READ "${manifest}" installed)
string(REGEX MATCHALL "[^\n]+" installed "${installed}")
foreach(file IN LISTS installed)
  # The manifest names the files without the DESTDIR they were installed below.
  set(file "$ENV{DESTDIR}${file}")
  if(NOT IS_DIRECTORY "${file}" AND (EXISTS "${file}" OR IS_SYMLINK "${file}"))
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
foreach(dir IN ITEMS @tcoder_own_dirs@)
  set(dir "$ENV{DESTDIR}${dir}")
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
]])

