# The Windows build: version information and the icon as resources of the programs, and the
# folder `cmake --install` lays out, which the zip and the installer hold: the programs at
# the top, the DLLs they need, Qt's plugins and Russian texts, Help\ and the fonts.
# Elsewhere tcoder_windows_resources does nothing.

set(TCODER_COMPANY "ЖУВЕ")
set(TCODER_PRODUCT "ТИМРА")

# tcoder_windows_resources(TARGET DESCRIPTION [WINDOWED]): the icon, version information and
# application manifest of TARGET; WINDOWED for a program with windows, which says in its
# manifest how it handles the screen's density.
function(tcoder_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 arg WINDOWED "" "")
  set(TCODER_RC_NAME ${target})
  set(TCODER_RC_FILE ${target}.exe)
  set(TCODER_RC_DESCRIPTION "${description}")
  set(TCODER_RC_ICON ${TCODER_WINDOWS_ICON})
  set(TCODER_RC_MANIFEST ${CMAKE_BINARY_DIR}/windows/${target}.exe.manifest)
  set(TCODER_MANIFEST_DPI "")
  if(arg_WINDOWED)
    # Per monitor, version 2, as Qt sets it itself when a manifest says nothing; a manifest
    # that said otherwise would make Qt's own call fail.
    string(CONCAT TCODER_MANIFEST_DPI
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.manifest.in ${TCODER_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon and the manifest, which CMake does not know.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${TCODER_WINDOWS_ICON};${TCODER_RC_MANIFEST}")
endfunction()

if(NOT WIN32)
  return()
endif()

# Cross-built, the tests and the build's own runs of its programs go through Wine, with the
# wrapper tcoder_windows_folder() makes.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Pictures.cmake)

# The icon at every size Windows asks for, the largest stored as PNG.
find_program(TCODER_ICOTOOL icotool REQUIRED)
set(TCODER_WINDOWS_ICON ${CMAKE_BINARY_DIR}/windows/tcoder.ico)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/windows/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
    COMMAND ${TCODER_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
            ${PROJECT_SOURCE_DIR}/data/tcoder.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/data/tcoder.svg VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
list(POP_BACK icon_pngs largest)
add_custom_command(OUTPUT ${TCODER_WINDOWS_ICON}
  COMMAND ${TCODER_ICOTOOL} --create --output=${TCODER_WINDOWS_ICON} ${icon_pngs}
          --raw=${largest}
  DEPENDS ${icon_pngs} ${largest} VERBATIM)
add_custom_target(tcoder_windows_icon DEPENDS ${TCODER_WINDOWS_ICON})

# The folder `cmake --install` lays out, with what the programs need at run time beside
# them, all from the build machine: the DLLs of Qt and of the compiler's runtime, Qt's
# Windows platform plugin, Qt's Russian texts (Debian's file: it is the same on every
# system), and the free faces the windows fall back to, with their licences.
function(tcoder_windows_folder)
  get_filename_component(qt "${Qt6_DIR}/../../.." ABSOLUTE)
  set(dll_dirs ${qt}/bin)
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    cmake_path(GET path PARENT_PATH dir)
    cmake_path(NORMAL_PATH dir)
    list(APPEND dll_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dll_dirs)
  if(CMAKE_CROSSCOMPILING_EMULATOR STREQUAL "${CMAKE_BINARY_DIR}/wine-run")
    tcoder_wine_run("${dll_dirs}")
  endif()
  # CMake looks for the DLLs a program names by their names in lower case, as Windows would
  # find them whatever their case: here, a folder of such names for the DLLs of dll_dirs.
  set(dll_names ${CMAKE_BINARY_DIR}/windows/dll-names)
  file(REMOVE_RECURSE ${dll_names})
  file(MAKE_DIRECTORY ${dll_names})
  foreach(dir ${dll_dirs})
    file(GLOB dlls ${dir}/*.dll)
    foreach(dll ${dlls})
      get_filename_component(name ${dll} NAME)
      string(TOLOWER ${name} name)
      file(CREATE_LINK ${dll} ${dll_names}/${name} SYMBOLIC)
    endforeach()
  endforeach()

  # The windows draw in the Fusion style, built into Qt: no style plugin.
  set(plugins ${qt}/plugins/platforms/qwindows.dll)
  install(FILES ${plugins} DESTINATION plugins/platforms)
  # Qt draws the text with its own FreeType, as on Linux, from the faces' files: Windows' own
  # renderer, lent a face of the same name by the system, draws bold captions regular.
  file(WRITE ${CMAKE_BINARY_DIR}/windows/qt.conf
       "[Paths]\nPrefix=.\n[Platforms]\nWindowsArguments=fontengine=freetype\n")
  install(FILES ${CMAKE_BINARY_DIR}/windows/qt.conf DESTINATION .)
  find_file(TCODER_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  install(FILES ${TCODER_QTBASE_RU} DESTINATION translations)

  set(fonts
    liberation/LiberationSans-Regular.ttf liberation/LiberationSans-Bold.ttf
    liberation/LiberationSansNarrow-Regular.ttf liberation/LiberationSansNarrow-Bold.ttf
    roboto/unhinted/RobotoTTF/Roboto-Black.ttf
    dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf dejavu/DejaVuSansMono.ttf)
  list(TRANSFORM fonts PREPEND /usr/share/fonts/truetype/)
  foreach(font ${fonts})
    if(NOT EXISTS ${font})
      message(FATAL_ERROR "${font} is missing: scripts/deps.sh installs the fonts")
    endif()
  endforeach()
  install(FILES ${fonts} DESTINATION fonts)
  # The same faces in the build tree: Qt's offscreen platform, which the window tests use,
  # takes its faces from one folder on Windows (QT_QPA_FONTDIR, set by scripts/windows).
  set(staged)
  foreach(font ${fonts})
    get_filename_component(name ${font} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fonts/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font} ${CMAKE_BINARY_DIR}/fonts/${name}
      DEPENDS ${font} VERBATIM)
    list(APPEND staged ${CMAKE_BINARY_DIR}/fonts/${name})
  endforeach()
  add_custom_target(tcoder_test_fonts ALL DEPENDS ${staged})
  foreach(package fonts-liberation fonts-roboto-unhinted fonts-dejavu-core)
    install(FILES /usr/share/doc/${package}/copyright DESTINATION fonts
            RENAME ${package}-copyright.txt)
  endforeach()

  # The DLLs the programs and the plugin load, and those these load in turn.
  set(executables $<TARGET_FILE:tcoder>)
  if(TARGET tcoder-cli)
    list(APPEND executables $<TARGET_FILE:tcoder-cli>)
  endif()
  find_program(TCODER_OBJDUMP ${TCODER_MINGW}-objdump REQUIRED)
  install(CODE "
    set(OBJDUMP \"${TCODER_OBJDUMP}\")
    set(EXECUTABLES \"${executables}\")
    set(MODULES \"${plugins}\")
    set(DLL_DIRS \"${dll_names}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/WindowsDlls.cmake\")
  ")

  tcoder_windows_dist()
endfunction()

# wine-run in the build folder, from cmake/wine-run.in: the tests' Wine prefix, the DLLs'
# folders as Wine's search path, and a font configuration without a font.
function(tcoder_wine_run dll_dirs)
  set(TCODER_TEST_PREFIX ${CMAKE_BINARY_DIR}/wine)
  set(TCODER_NO_FONTS ${CMAKE_BINARY_DIR}/no-fonts.conf)
  file(WRITE ${TCODER_NO_FONTS}
       "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig/>\n")
  set(TCODER_WINEPATH)
  foreach(dir ${dll_dirs})
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND TCODER_WINEPATH "${dir}")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# The target dist: the portable zip and the installer in dist/, from what `cmake --install`
# lays out (cmake/WindowsDist.cmake). Their name goes to windows/dist-name for the proof.
function(tcoder_windows_dist)
  find_program(TCODER_ZIP zip REQUIRED)
  find_program(TCODER_MAKENSIS makensis REQUIRED)
  find_program(TCODER_STRIP ${TCODER_MINGW}-strip REQUIRED)
  set(name tcoder-${PROJECT_VERSION}-win64)
  file(WRITE ${CMAKE_BINARY_DIR}/windows/dist-name "${name}\n")
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DNAME=${name} -DVERSION=${PROJECT_VERSION} -DDIST=${PROJECT_SOURCE_DIR}/dist
            -DICON=${TCODER_WINDOWS_ICON} -DSTRIP=${TCODER_STRIP} -DZIP=${TCODER_ZIP}
            -DMAKENSIS=${TCODER_MAKENSIS} -P ${PROJECT_SOURCE_DIR}/cmake/WindowsDist.cmake
    USES_TERMINAL VERBATIM)
  add_dependencies(dist tcoder tcoder_help tcoder_windows_icon)
  if(TARGET tcoder-cli)
    add_dependencies(dist tcoder-cli)
  endif()
endfunction()
