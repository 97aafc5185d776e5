# Run by the target dist (cmake -P): lays out the installation folder in BUILD/stage/NAME,
# packs it as DIST/NAME.zip, and makes the installer DIST/NAME-setup.exe, which takes that
# folder file by file as the install manifest lists it, and whose uninstaller removes exactly
# those files.
cmake_policy(VERSION 3.25)
set(stage ${BUILD}/stage)
set(folder ${stage}/${NAME})
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${folder} --strip
                COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${BUILD}/install_manifest.txt installed)
list(SORT installed)

# Qt's own DLLs and plugins come with their symbols.
set(binaries ${installed})
list(FILTER binaries INCLUDE REGEX "\\.(dll|exe)$")
execute_process(COMMAND ${STRIP} --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${DIST})
file(REMOVE ${DIST}/${NAME}.zip ${DIST}/${NAME}-setup.exe)
execute_process(COMMAND ${ZIP} -q -r -9 -X ${DIST}/${NAME}.zip ${NAME}
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

# The File lines, folder by folder, and the Delete and RMDir lines of the uninstaller, the
# deepest folder first.
set(files_nsh "")
set(unfiles_nsh "")
set(unfolders_nsh "")
set(folders "")
set(size 0)
set(at "")
foreach(file ${installed})
  file(RELATIVE_PATH relative ${folder} ${file})
  string(REPLACE "/" "\\" windows "${relative}")
  get_filename_component(dir "${relative}" DIRECTORY)
  if(NOT dir STREQUAL at OR files_nsh STREQUAL "")
    string(REPLACE "/" "\\" windows_dir "${dir}")
    if(dir STREQUAL "")
      string(APPEND files_nsh "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND files_nsh "SetOutPath \"$INSTDIR\\${windows_dir}\"\n")
    endif()
    set(at "${dir}")
    while(NOT dir STREQUAL "")
      list(APPEND folders "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endif()
  string(APPEND files_nsh "File \"${file}\"\n")
  string(APPEND unfiles_nsh "Delete \"$INSTDIR\\${windows}\"\n")
  file(SIZE ${file} bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(dir ${folders})
  string(REPLACE "/" "\\" windows_dir "${dir}")
  string(APPEND unfolders_nsh "RMDir \"$INSTDIR\\${windows_dir}\"\n")
endforeach()
file(WRITE ${BUILD}/installer-files.nsh "${files_nsh}")
file(WRITE ${BUILD}/installer-unfiles.nsh "${unfiles_nsh}")
file(WRITE ${BUILD}/installer-unfolders.nsh "${unfolders_nsh}")
math(EXPR size_kb "(${size} + 1023) / 1024")

execute_process(COMMAND ${MAKENSIS} -INPUTCHARSET UTF8 -V2
                        -DVERSION=${VERSION} -DSIZE_KB=${size_kb}
                        -DFILES=${BUILD}/installer-files.nsh
                        -DUNFILES=${BUILD}/installer-unfiles.nsh
                        -DUNFOLDERS=${BUILD}/installer-unfolders.nsh
                        -DICON=${ICON} -DOUTFILE=${DIST}/${NAME}-setup.exe
                        ${SOURCE}/data/windows/tcoder.nsi
                COMMAND_ERROR_IS_FATAL ANY)
foreach(output ${NAME}.zip ${NAME}-setup.exe)
  file(SIZE ${DIST}/${output} bytes)
  math(EXPR kib "${bytes} / 1024")
  message(STATUS "dist/${output}: ${kib} KiB")
endforeach()
