# Sourced by scripts/windows and its steps: where things are, and the helpers the steps share.
# root, build (build-win64/) and jobs come from scripts/windows.

cache="${XDG_CACHE_HOME:-$HOME/.cache}/tcoder-win64"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# Qt for Windows is built from the same Debian source version as the build machine's Qt,
# whose moc, rcc and uic serve it as host tools; GoogleTest and nlohmann-json likewise.
host_qt_version="$(dpkg-query -W -f='${source:Version}' libqt6core6)"
gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
json_version="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
cached_qt="$cache/qt-$host_qt_version"
gtest_prefix="$cache/googletest-$gtest_version"
json_prefix="$cache/nlohmann-json-$json_version"
wine_run="$build/wine-run"
# The prefix the installer is proved in.
proof="$build/wine-proof"

say() { printf '\n== %s\n' "$*"; }
fail() { echo "scripts/windows: $*" >&2; exit 1; }

winpath() { # the Windows name of a path of this machine
  printf 'Z:%s' "$1" | tr '/' '\\'
}

# Imports registry lines (after the file's header) into the prefix wine-run uses.
reg_import() { # LINE...
  local file
  file="$(mktemp --suffix=.reg)"
  { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; printf '%s\r\n' "$@"; } |
    iconv -f UTF-8 -t UTF-16 >"$file"
  "$wine_run" regedit /S "$(winpath "$file")"
  rm -f "$file"
}

# The exported key as text, or nothing when there is no such key.
reg_export() { # KEY
  local file
  file="$(mktemp -u --suffix=.reg)"
  "$wine_run" regedit /E "$(winpath "$file")" "$1" >/dev/null 2>&1 || true
  [ -f "$file" ] && iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
  rm -f "$file"
  return 0
}

# Records the installation folder as the installer does.
write_record() { # WINDOWS-FOLDER
  reg_import '[HKEY_LOCAL_MACHINE\Software\ЖУВЕ\ТИМРА\1.0]' \
    "\"InstallDir\"=\"$(printf '%s' "$1" | sed 's/\\/\\\\/g')\""
}

# The user's decimal separator, which Wine takes from no Unix locale of this machine.
set_decimal() { # SEPARATOR
  reg_import '[HKEY_CURRENT_USER\Control Panel\International]' "\"sDecimal\"=\"$1\""
}

source "$root/scripts/on-screen.sh"

# The window of a program under Wine whose title is exactly TITLE, once it is shown.
wine_window() { eventually shown_window "$1" "${2:-tcoder.exe}"; } # TITLE [CLASS]

# Waits until the process ends; false when it does not.
gone() { ! kill -0 "$1" 2>/dev/null; }
wait_gone() { # PID
  eventually gone "$1" || return 1
  wait "$1" 2>/dev/null || true
}

# The proof's prefix and what the installer puts there.
dist_name() { cat "$build/windows/dist-name"; }
installed="$proof/drive_c/Program Files/ТИМРА"
menu_entry="$proof/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ТИМРА.lnk"
record_key='HKEY_LOCAL_MACHINE\Software\ЖУВЕ\ТИМРА\1.0'
uninstall_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\ТИМРА'
# The proof's Windows is a Russian one (code pages 1251 and 866, the decimal comma), which Wine
# takes from the locale: one of the build's own where the machine has none.
use_proof_prefix() {
  if [ ! -d "$build/locale/ru_RU.UTF-8" ]; then
    mkdir -p "$build/locale"
    localedef -c -i ru_RU -f UTF-8 "$build/locale/ru_RU.UTF-8" ||
      fail "cannot make the locale ru_RU.UTF-8"
  fi
  # A home of its own: Wine links the user's Documents and Desktop to the home folder.
  mkdir -p "$build/proof-home"
  export TCODER_WINEPREFIX="$proof" WINEPREFIX="$proof" LOCPATH="$build/locale" HOME="$build/proof-home"
  # (This shell looks for the locale before it sees LOCPATH, and would say so.)
  export LC_ALL=ru_RU.UTF-8 2>/dev/null
}
# The Unix path of a folder as the Windows programs of the proof's prefix name it, e.g.
# %USERPROFILE%\Documents.
proof_folder() { # WINDOWS-FOLDER
  local windows
  windows="$("$wine_run" cmd /c echo "$1" | tr -d '\r')"
  readlink -f "$("$wine_run" winepath -u "$windows" | tr -d '\r')"
}

# A window manager for the steps that activate windows, once it manages the screen; it ends
# with the step. It replaces one that another step left ending.
start_window_manager() {
  openbox --replace >>"$build/openbox.log" 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null || true' EXIT
  managing() {
    local id
    id="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')"
    [ -n "$id" ] && kill -0 "$wm_pid" 2>/dev/null && xprop -id "$id" _NET_WM_NAME >/dev/null 2>&1
  }
  eventually managing || fail "openbox did not start: $(tail -3 "$build/openbox.log")"
}

# Every Windows has a console font, which a prefix that sees none of this machine's fonts
# lacks (Wine's console then fails): the free monospaced face that comes with the program.
console_font() { # PREFIX
  mkdir -p "$1/drive_c/windows/Fonts"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$1/drive_c/windows/Fonts/"
}

# The installation folder the registry records, as a Unix path; empty when there is none.
recorded_folder() {
  local windows
  windows="$(reg_export "$record_key" | sed -n 's/^"InstallDir"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g')"
  [ -n "$windows" ] && readlink -f "$("$wine_run" winepath -u "$windows" | tr -d '\r')"
  return 0
}
# Runs a setup or uninstaller with its arguments, the last one, which may hold spaces, given
# as NSIS reads it: unquoted to the end of the line (/D=, _?=). Its exit status.
nsis_run() { # PROGRAM ARGUMENT... LAST
  local last="${*: -1}" words
  read -ra words <<<"$last"
  "$wine_run" "${@:1:$#-1}" "${words[@]}"
}
# What a folder holds, file by file with its checksum.
folder_state() { # FOLDER
  (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum)
}
