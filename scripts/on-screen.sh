# Sourced by scripts/screenshots and by scripts/windows's steps: waiting for what a program
# shows on an X screen, and for anything else that comes in its own time.

# Runs COMMAND until it succeeds. The limit, two minutes, only keeps a run gone wrong from
# hanging: what is waited for comes within a second or two, on a busy machine too.
eventually() { # COMMAND...
  local i
  for i in $(seq 1 1200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The shown window of CLASS whose title is exactly TITLE. Name patterns are unreliable for
# non-ASCII titles, so the names are compared here.
shown_window() { # TITLE CLASS
  local id
  for id in $(xdotool search --onlyvisible --class "$2" 2>/dev/null || true); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 1
}
