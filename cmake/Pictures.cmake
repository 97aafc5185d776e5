# The pictures as bitmaps, rendered from their SVG sources on the build machine at 1x and 2x
# (for high-density screens), so that no build needs an SVG renderer at run time: Qt for
# Windows has none. The windows load <name>.png and Qt picks <name>@2x.png where it fits.
include_guard(GLOBAL)
find_program(TCODER_RSVG_CONVERT rsvg-convert REQUIRED)

# tcoder_render_picture(SVG BASE OUTVAR): BASE.png and BASE@2x.png, their paths in OUTVAR.
function(tcoder_render_picture svg base outvar)
  get_filename_component(svg ${svg} ABSOLUTE)
  get_filename_component(dir ${base} DIRECTORY)
  add_custom_command(OUTPUT ${base}.png ${base}@2x.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${TCODER_RSVG_CONVERT} --zoom=1 --output=${base}.png ${svg}
    COMMAND ${TCODER_RSVG_CONVERT} --zoom=2 --output=${base}@2x.png ${svg}
    DEPENDS ${svg} VERBATIM)
  set(${outvar} ${base}.png ${base}@2x.png PARENT_SCOPE)
endfunction()

# tcoder_picture_resources(TARGET SVG...): the bitmaps of the SVGs compiled into TARGET as
# the resource set "pictures": :/pictures/<name>.png and :/pictures/<name>@2x.png.
function(tcoder_picture_resources target)
  set(entries "")
  foreach(svg ${ARGN})
    get_filename_component(name ${svg} NAME_WE)
    tcoder_render_picture(${svg} ${CMAKE_CURRENT_BINARY_DIR}/pictures/${name} bitmaps)
    foreach(bitmap ${bitmaps})
      get_filename_component(alias ${bitmap} NAME)
      string(APPEND entries "    <file alias=\"${alias}\">${bitmap}</file>\n")
    endforeach()
  endforeach()
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/pictures.qrc)
  file(WRITE ${qrc}.new "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/pictures\">\n"
                        "${entries}  </qresource>\n</RCC>\n")
  file(COPY_FILE ${qrc}.new ${qrc} ONLY_IF_DIFFERENT)
  # PNG is compressed already.
  qt6_add_resources(sources ${qrc} OPTIONS --no-compress)
  target_sources(${target} PRIVATE ${sources})
endfunction()
