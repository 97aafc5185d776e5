# Run at install time: copies to the installation folder the DLLs that EXECUTABLES and
# MODULES load, and those these load in turn, as found in DLL_DIRS (links named in lower case
# to the DLLs themselves). Windows' own DLLs are in none of DLL_DIRS and stay out; a DLL of
# Qt or of the compiler's runtime that is not found there is an error.
cmake_policy(VERSION 3.25)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${EXECUTABLES}
  MODULES ${MODULES}
  DIRECTORIES ${DLL_DIRS}
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR system
  CONFLICTING_DEPENDENCIES_PREFIX conflict)
if(conflict_FILENAMES)
  message(FATAL_ERROR "DLLs found in more than one folder: ${conflict_FILENAMES}")
endif()
set(ours ${system})
list(FILTER ours INCLUDE REGEX "^([Qq][Tt]6|[Ll][Ii][Bb])")
if(ours)
  message(FATAL_ERROR "DLLs not found in ${DLL_DIRS}: ${ours}")
endif()
set(dlls)
foreach(link ${found})
  file(REAL_PATH ${link} dll)
  list(APPEND dlls ${dll})
endforeach()
file(INSTALL ${dlls} DESTINATION ${CMAKE_INSTALL_PREFIX})
