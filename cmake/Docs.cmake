# Manual pages, the AppStream metadata and the Debian package's own documents.

set(TCODER_MAINTAINER "tcoder developers <tcoder@example.org>" CACHE STRING
    "Package maintainer and upstream contact")
set(TCODER_APP_ID "org.example.tcoder" CACHE STRING
    "AppStream component id: the reverse domain name of the project's home")
set(TCODER_HOMEPAGE "https://tcoder.example.org" CACHE STRING
    "The project's home page; the metadata's screenshots lie below it")
set(TCODER_DEB_VERSION "${PROJECT_VERSION}-1")
# The day of this version, for the manual pages, the package's changelog and the metainfo.
set(TCODER_RELEASE_DATE "2026-12-22")

# The date in the forms each document wants: TCODER_RELEASE_MONTH ("December 2026"),
# TCODER_RELEASE_RFC2822 (noon UTC) and TCODER_RELEASE_EPOCH, for tools that stamp their
# output with SOURCE_DATE_EPOCH.
string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" tcoder_date "${TCODER_RELEASE_DATE}")
# Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
set(tcoder_y ${CMAKE_MATCH_1})
set(tcoder_m ${CMAKE_MATCH_2})
set(tcoder_d ${CMAKE_MATCH_3})
if(tcoder_m LESS_EQUAL 2)
  math(EXPR tcoder_y "${tcoder_y} - 1")
  math(EXPR tcoder_mp "${tcoder_m} + 9")
else()
  math(EXPR tcoder_mp "${tcoder_m} - 3")
endif()
math(EXPR tcoder_era "${tcoder_y} / 400")
math(EXPR tcoder_yoe "${tcoder_y} - ${tcoder_era} * 400")
math(EXPR tcoder_doy "(153 * ${tcoder_mp} + 2) / 5 + ${tcoder_d} - 1")
math(EXPR tcoder_doe "${tcoder_yoe} * 365 + ${tcoder_yoe} / 4 - ${tcoder_yoe} / 100 + ${tcoder_doy}")
math(EXPR TCODER_RELEASE_EPOCH "(${tcoder_era} * 146097 + ${tcoder_doe} - 719468) * 86400 + 12 * 3600")
set(tcoder_epoch_before "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${TCODER_RELEASE_EPOCH})
string(TIMESTAMP TCODER_RELEASE_MONTH "%B %Y" UTC)
string(TIMESTAMP TCODER_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${tcoder_epoch_before}")
# (The Windows build includes none of this: manual pages are a Unix system's help.)
option(TCODER_MANPAGES "Generate and install the manual pages (needs help2man)" ON)
option(TCODER_DEB "Install the Debian package's copyright, changelog and lintian overrides" OFF)

configure_file(${PROJECT_SOURCE_DIR}/data/tcoder.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/share/metainfo/${TCODER_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/${TCODER_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Compressed as Debian wants them: gzip -9 without a time stamp, so builds are reproducible.
function(tcoder_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

if(TCODER_MANPAGES)
  find_program(TCODER_HELP2MAN help2man)
  if(NOT TCODER_HELP2MAN)
    message(FATAL_ERROR "The manual pages need help2man: scripts/deps run installs it "
                        "(or -DTCODER_MANPAGES=OFF leaves the pages out)")
  endif()
  set(man ${CMAKE_BINARY_DIR}/man)
  set(pages)
  if(TARGET tcoder)
    # The page names the installation's own paths, which are known only when installing
    # (cpack installs with a prefix of its own): it is made then.
    file(CONFIGURE OUTPUT ${man}/install-tcoder-page.cmake @ONLY CONTENT [=[
set(PROJECT_VERSION "@PROJECT_VERSION@")
set(TCODER_RELEASE_MONTH "@TCODER_RELEASE_MONTH@")
set(TCODER_SYSTEM_CONFIG_DIR "@TCODER_SYSTEM_CONFIG_DIR@")
include("@PROJECT_SOURCE_DIR@/cmake/SettingsFolder.cmake")
tcoder_settings_folder("${CMAKE_INSTALL_PREFIX}" TCODER_SETTINGS_FOLDER)
set(TCODER_HELP_FILE "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/tcoder/Help/Help.hlp")
configure_file("@PROJECT_SOURCE_DIR@/data/man/tcoder.1" "@man@/installed/tcoder.1" @ONLY)
execute_process(COMMAND gzip -9nc "@man@/installed/tcoder.1"
                OUTPUT_FILE "@man@/installed/tcoder.1.gz" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_MANDIR@/man1" TYPE FILE
     FILES "@man@/installed/tcoder.1.gz")
]=])
    install(SCRIPT ${man}/install-tcoder-page.cmake)
  endif()
  if(TARGET tcoder-cli)
    # Made from the tool's own help of every command and --version, so the page cannot drift
    # from them.
    add_custom_command(OUTPUT ${man}/tcoder-cli.1
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TCODER_RELEASE_EPOCH}
              ${TCODER_HELP2MAN} --no-info --section=1 "--source=tcoder ${PROJECT_VERSION}"
              --help-option=--help-all
              "--name=code the states of finite automata for T flip-flops, in batches"
              --output=${man}/tcoder-cli.1 $<TARGET_FILE:tcoder-cli>
      DEPENDS tcoder-cli VERBATIM)
    tcoder_gzip(${man}/tcoder-cli.1 ${man}/tcoder-cli.1.gz)
    list(APPEND pages ${man}/tcoder-cli.1.gz)
  endif()
  if(pages)
    add_custom_target(tcoder_manpages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

if(TCODER_DEB)
  set(deb ${CMAKE_BINARY_DIR}/debian)
  configure_file(${PROJECT_SOURCE_DIR}/data/debian/copyright ${deb}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${deb}/changelog @ONLY)
  tcoder_gzip(${deb}/changelog ${deb}/changelog.Debian.gz)
  add_custom_target(tcoder_deb_docs ALL DEPENDS ${deb}/changelog.Debian.gz)
  install(FILES ${deb}/copyright ${deb}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tcoder)
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tcoder)
endif()
