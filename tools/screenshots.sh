#!/usr/bin/env bash
# Makes the README's screenshots again: ZEM on a virtual X server, driven by
# xdotool, each scene read from the server's framebuffer into docs/screenshots/.
# The framebuffer, not xwd -root: on this server a GetImage of the root shows
# the menus and dialogs mapped over the main window as black, though the
# framebuffer and a GetImage of the window itself show it painted.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. .ci/packages.sh
install_missing_packages "${ZEM_BUILD_PACKAGES[@]}" xvfb x11-apps xdotool netpbm vttest
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zem
zem=$root/build/src/shell/qt/zem
out=$root/docs/screenshots
mkdir -p "$out"

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1000x720x24 -nolisten tcp -nocursor -fbdir "$work" &
xvfb=$!
zem_pid=
cleanup() {
  [ -n "$zem_pid" ] && kill "$zem_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.2
done
cd "$work"
printf 'hello=off\nforecolor=white\nbackcolor=black\n' >default.vt

# Starts zem on the line SPEC and waits for its window.
start() {
  "$zem" "$@" 2>/dev/null &
  zem_pid=$!
  xdotool search --sync --name '^ZEM' >/dev/null
  sleep 1.5
}
stop() {
  kill "$zem_pid"
  wait "$zem_pid" 2>/dev/null || true
  zem_pid=
}
# The screen as it is, without the black around the windows.
shot() {
  sleep 1
  xwdtopnm "$work/Xvfb_screen0" 2>/dev/null | pnmcrop -black 2>/dev/null | pnmtopng >"$out/$1.png"
  echo "$out/$1.png"
}
keys() { xdotool key --delay 150 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
# Opens item N (from 1) of the menu whose title is at X on the menu bar.
menu() {
  xdotool mousemove "$1" 8 click 1
  sleep 0.5
  for _ in $(seq "$2"); do keys Down; done
  keys Return
}
shell="exec:env PS1='\$ ' bash --norc -i"

start "$shell"
type_text 'printf "\e[1mZEM\e[0m on a local shell: \e[32m%s\e[0m\n" "$(uname -sr)"; ls -l /etc | head'
keys Return
shot shell
stop

start exec:vttest
type_text 4
keys Return
sleep 2
shot vttest-double-size
stop

# vttest's border in 132 columns: the window widens as far as the desktop
# lets it, and the font narrows for the rest.
start exec:vttest
type_text 1
keys Return
sleep 2
keys Return
sleep 2
shot vttest-132-columns
stop


# The setup dialogs, over a shell's screen.
for scene in 'setup-terminal 1' 'setup-comm 2'; do
  set -- $scene
  start "$shell"
  type_text 'ls -l /usr/lib | head -22'
  keys Return
  menu 100 "$2"
  shot "$1"
  stop
done

# The dialer calling a modem that never answers.
printf 'phone=5550199\n' >>default.vt
start 'exec:stty -echo; exec cat >/dev/null'
menu 154 1
keys Return
sleep 3
shot dialer
stop
sed -i '/^phone=/d' default.vt

# A ZMODEM receive that the host's sz started, mid-way.
mkdir downloads
head -c 400M /dev/urandom >big.bin
DOWNLOAD_DIR=downloads start "$shell"
type_text 'sz big.bin'
keys Return
sleep 1.5
shot zmodem-receive
stop
