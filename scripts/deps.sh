# Sourced by the project's commands: the Debian packages each purpose needs, one list per
# purpose, and the function that installs the missing ones. From the command line:
# scripts/deps PURPOSE...

# Building and running the programs (tcoder, tcoder-cli) and their manual pages.
tcoder_run_packages=(
  cmake ninja-build g++ pkg-config help2man
  qt6-base-dev qt6-base-dev-tools
  qt6-qpa-plugins qt6-translations-l10n
  fonts-liberation fonts-dejavu-core fonts-roboto-unhinted
  nlohmann-json3-dev libgraphviz-dev librsvg2-bin
)

# The tests and benchmarks (scripts/test), on top of the run list; clang-format-14 is the one
# version whose layout the formatting check holds the sources to; berkeley-abc, iverilog,
# yosys and verilator read, simulate and synthesize the exports.
tcoder_test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format-14 qt6-base-private-dev
  berkeley-abc
  iverilog yosys verilator
  fusefat fuse dosfstools
)

# Debian's hardening flags (dpkg-buildflags), with which scripts/package builds the package
# and scripts/test holds that build to no warnings.
tcoder_hardening_packages=(
  dpkg-dev
)

# Checking the Debian package (scripts/package), on top of the run and hardening lists.
tcoder_package_packages=(
  file binutils mmdebstrap
  lintian appstream desktop-file-utils man-db
)

# Driving the real program on a virtual screen (scripts/screenshots).
tcoder_screen_packages=(
  xvfb xauth xdotool x11-utils openbox imagemagick
)

# Listening to the program as a blind student does (scripts/screenreader), on top of the screen
# list: Orca on the accessibility bus, speech-dispatcher's dummy output, a Russian locale.
tcoder_screenreader_packages=(
  orca speech-dispatcher at-spi2-core python3-pyatspi dbus-daemon locales
)

# Putting the codes through logic synthesis (bench/synthesis), on top of the run list.
tcoder_synthesis_packages=(
  berkeley-abc gnuplot-nox
)

# The Windows build (scripts/windows), on top of the run and screen lists: the mingw-w64
# cross compilers, Qt's and GoogleTest's sources, Wine to test and prove it, NSIS and zip,
# and the locale sources from which the proof makes the Russian locale it runs Wine in.
tcoder_windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  dpkg-dev perl googletest
  wine wine64 nsis zip unzip icoutils locales
)

# The mutation run (scripts/mutants), on top of the run and test lists.
tcoder_mutants_packages=(
  python3
)

# The fuzzer (scripts/fuzz): libFuzzer comes with clang.
tcoder_fuzz_packages=(
  clang libclang-rt-14-dev
)

# tcoder_install_deps PURPOSE...: installs what the named lists (tcoder_PURPOSE_packages)
# hold and this machine lacks, with sudo when not root.
tcoder_install_deps() {
  local wanted=() missing=() purpose p
  for purpose in "$@"; do
    local -n list="tcoder_${purpose}_packages"
    wanted+=("${list[@]}")
    unset -n list
  done
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
