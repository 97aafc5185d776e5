# The folder of the system settings file (ЖУВЕ/ТИМРА.conf) that tells the program where its
# share folder is, for an installation below PREFIX; included at configure and install time.
#
# TCODER_SYSTEM_CONFIG_DIR when that is set; for the system's own prefixes /usr and
# /usr/local, /etc/xdg, the first folder of XDG_CONFIG_DIRS, where the program reads it; for
# any other prefix (a user's ~/.local, /opt/...) PREFIX/etc/xdg, the prefix's own, which the
# program reads when the system has no record.
set(TCODER_PREFIX_SETTINGS etc/xdg)

function(tcoder_settings_folder prefix out)
  if(NOT "${TCODER_SYSTEM_CONFIG_DIR}" STREQUAL "")
    set(folder "${TCODER_SYSTEM_CONFIG_DIR}")
  elseif(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
    set(folder /etc/xdg)
  else()
    set(folder "${prefix}/${TCODER_PREFIX_SETTINGS}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()
