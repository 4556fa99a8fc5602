#!/usr/bin/env bash
# Both programs on a real X desktop: Xvfb (1280x800) with IceWM, whose task bar has a system tray.
# Each program starts with private settings, the tray setting on and LANG=ja_JP.UTF-8, and:
# - its main window opens wholly inside the desktop's work area (the screen less the task bar);
# - one dialog, opened from the keyboard, opens inside the work area centred on the main window;
# - Quillane: a message box asked by a dialog (a warning on a missing entry, the dialog staying
#   open) opens centred on that dialog;
# - minimising hides the main window (no task-bar button) and shows the tray icon, whose window
#   lies wholly inside its tray slot and on screen; a left click on it brings the window back.
#   Twice, as the icon's window is made anew each time; before the second left click, a right
#   click on the icon leaves the program running;
# - SIGTERM ends it within a few seconds.
# Quillane is also started twice with its window position restored: its main window opens where it
# was saved and is saved there again. And with that setting as a user leaves it: a first start opens
# inside the work area; a window resized and moved comes back there with its size; one closed
# maximised comes back maximised and, un-maximised, takes the rectangle it had before.
# The X server and the window manager are started here on a free display and stopped by their PIDs.
# Every wait is a bounded poll. On a failure the measurements, the program's output and a
# screenshot (BUILD-FOLDER/desktop-check/) are given, and the exit code is 1.
# Usage: desktop_check.sh BUILD-FOLDER
set -uo pipefail

build=$(cd "${1:?usage: desktop_check.sh BUILD-FOLDER}" && pwd)
bin=$build/bin
shots=$build/desktop-check
work=$(mktemp -d)
rm -rf "$shots" # a screenshot there is from the last run, which failed
xvfb_pid='' wm_pid='' program_pid=''
failed=0

cleanup() {
  [[ -n $program_pid ]] && kill -KILL "$program_pid" 2>/dev/null
  [[ -n $wm_pid ]] && kill -TERM "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill -TERM "$xvfb_pid" 2>/dev/null
  for pid in $program_pid $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

say() { echo "desktop check: $*"; }
die() {
  echo "desktop check: FAIL: $*" >&2
  exit 1
}

# Polls a command every 0.1 s for at most the given seconds.
wait_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

for tool in Xvfb icewm icesh xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps installs it)"
done
locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8' ||
  die "the locale ja_JP.UTF-8 is not there (scripts/install-deps generates it)"
for program in quillane pelmora pelmora_tray_database; do
  [[ -x $bin/$program ]] || die "$bin/$program is not built"
done

# ---- the desktop ----

mkdir -p "$work/x"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/x/display" 2>"$work/x/xvfb.log" &
xvfb_pid=$!
display_ready() { [[ -s $work/x/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
wait_until 20 display_ready
if ! kill -0 "$xvfb_pid" 2>/dev/null || [[ ! -s $work/x/display ]]; then
  cat "$work/x/xvfb.log" >&2
  die "the X server (Xvfb) did not start"
fi
export DISPLAY=:$(head -n1 "$work/x/display")
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

HOME=$work/x icewm >"$work/x/icewm.log" 2>&1 &
wm_pid=$!
tray_ready() {
  kill -0 "$wm_pid" 2>/dev/null &&
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xdotool search --name '^SystemTray$' >/dev/null 2>&1
}
tray_ready_or_wm_gone() { tray_ready || ! kill -0 "$wm_pid" 2>/dev/null; }
wait_until 30 tray_ready_or_wm_gone
if ! tray_ready; then
  cat "$work/x/icewm.log" >&2
  die "the window manager (IceWM) with its system tray did not start on $DISPLAY"
fi
read -r area_x area_y area_w area_h < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)
[[ -n ${area_h:-} ]] || die "the window manager gives no work area"
say "Xvfb and IceWM on $DISPLAY, work area ${area_w}x${area_h}+${area_x}+${area_y}"

# ---- measuring ----

screen_w=1280 screen_h=800

# Sets x y w h (absolute client area), mapped (yes/no), override (yes/no) and parent of a window.
window_info() {
  local out
  out=$(xwininfo -children -stats -id "$1" 2>/dev/null) || return 1
  x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$out")
  y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$out")
  w=$(awk '/^  Width:/ {print $NF}' <<<"$out")
  h=$(awk '/^  Height:/ {print $NF}' <<<"$out")
  grep -q 'Map State: IsViewable' <<<"$out" && mapped=yes || mapped=no
  grep -q 'Override Redirect State: yes' <<<"$out" && override=yes || override=no
  parent=$(awk '/Parent window id:/ {print $4}' <<<"$out")
  [[ -n $w ]]
}

# Sets fx fy fw fh: the window's frame from the window manager's frame extents.
frame_info() {
  local extents left right top bottom
  window_info "$1" || return 1
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '= .*' | tr -d '=,')
  read -r left right top bottom <<<"$extents"
  [[ -n ${bottom:-} ]] || return 1
  fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
}

# The window manager's state of a client: Normal, Iconic, or none (withdrawn).
wm_state() {
  local state
  state=$(xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}')
  echo "${state:-none}"
}

# A top-level window of the program as the window manager shows it (mapped, framed, normal state).
shown() { window_info "$1" && [[ $mapped == yes && $(wm_state "$1") == Normal ]] && frame_info "$1"; }

# The program's shown windows, other than those given.
shown_windows() {
  local id skip
  for id in $(xdotool search --classname "^$class\$" 2>/dev/null); do
    for skip in "$@"; do [[ $id == "$skip" ]] && continue 2; done
    window_info "$id" && [[ $override == no ]] && shown "$id" && echo "$id"
  done
}

# Each sets its window and leaves that window's frame in fx fy fw fh (client area in x y w h).
find_main() {
  main=$(shown_windows | head -n1)
  [[ -n $main ]] && frame_info "$main"
}
find_dialog() {
  dialog=$(shown_windows "$main" | head -n1)
  [[ -n $dialog ]] && frame_info "$dialog"
}
dialog_gone() { ! window_info "$dialog" || [[ $mapped == no ]]; }
popup_open() {
  local id
  for id in $(xdotool search --onlyvisible --classname "^$class\$" 2>/dev/null); do
    window_info "$id" && [[ $override == yes && $parent == "$root" ]] && return 0
  done
  return 1
}
# The tray icon's own window: unmanaged, mapped, embedded in the tray (its parent is not the root).
find_tray_icon() {
  local id
  for id in $(xdotool search --classname "^$class\$" 2>/dev/null); do
    window_info "$id" && [[ $override == yes && $mapped == yes && $parent != "$root" ]] && {
      icon=$id
      return 0
    }
  done
  return 1
}
# Waits until a window's geometry reads the same twice, 0.3 s apart.
settled() {
  local before
  "$@" || return 1
  before="$x $y $w $h"
  sleep 0.3
  "$@" && [[ "$x $y $w $h" == "$before" ]]
}
hidden() { window_info "$main" && [[ $mapped == no && $(wm_state "$main") == none ]]; }
restored() { shown "$main"; }
running() { kill -0 "$program_pid" 2>/dev/null; }

root=$(xwininfo -root | awk '/Window id:/ {print $4}')

inside_area() { ((fx >= area_x && fy >= area_y && fx + fw <= area_x + area_w && fy + fh <= area_y + area_h)); }

# ---- one program ----

problem() {
  echo "desktop check: FAIL: $name: $*" >&2
  mkdir -p "$shots"
  if command -v import >/dev/null && import -window root "$shots/$name-failure.png" 2>/dev/null; then
    echo "  screenshot: $shots/$name-failure.png" >&2
  fi
  echo "  windows of $name:" >&2
  xwininfo -root -tree 2>/dev/null | grep -i -e "$class" -e SystemTray -e TrayEmbedder | sed 's/^/   /' >&2
  echo "  output of $name (last lines):" >&2
  tail -n 30 "$log" | sed 's/^/   /' >&2
  return 1
}

# Opens the program's dialog from the keyboard (the mouse only to open Pelmora's menu bar).
open_dialog() {
  timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
  case $name in
    quillane) # ヘルプ(&H) > バージョン情報(&A)
      xdotool key --clearmodifiers alt+h
      wait_until 5 popup_open || return 1
      xdotool key a
      ;;
    pelmora) # its menu bar's first menu, then to 設定 (second from the right) > 全般設定 (second item)
      frame_info "$main"
      xdotool mousemove $((x + 15)) $((y + 8)) sleep 0.2 click 1
      wait_until 5 popup_open || return 1
      xdotool key --delay 250 Left Left Down Return
      ;;
  esac
}

# Quillane: ファイル > 自動実行バッチファイルの作成 opens a dialog whose make button, with no project
# file given, warns and keeps the dialog open. The warning's box must be centred on the dialog.
box_on_dialog() {
  local owner owner_title ofx ofy ofw ofh dx dy
  timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+f
  wait_until 5 popup_open || {
    problem "the file menu did not open"
    return 1
  }
  xdotool key b
  if ! wait_until 20 settled find_dialog; then
    problem "the dialog for the batch file did not open"
    return 1
  fi
  owner=$dialog
  owner_title=$(xdotool getwindowname "$owner" 2>/dev/null)
  frame_info "$owner"
  ofx=$fx ofy=$fy ofw=$fw ofh=$fh
  timeout 10 xdotool windowactivate --sync "$owner" >/dev/null 2>&1
  xdotool key --delay 200 Tab Tab space # to the make button, past the two file names
  find_box() {
    box=$(shown_windows "$main" "$owner" | head -n1)
    [[ -n $box ]] && frame_info "$box"
  }
  if ! wait_until 20 settled find_box; then
    problem "no message box opened on the dialog「$owner_title」"
    return 1
  fi
  frame_info "$box"
  dx=$((fx + fw / 2 - (ofx + ofw / 2))) dy=$((fy + fh / 2 - (ofy + ofh / 2)))
  if ((dx < -4 || dx > 4 || dy < -4 || dy > 4)); then
    problem "the message box asked by the dialog「$owner_title」 (frame ${fw}x${fh}+${fx}+${fy}) is off the dialog's centre by ${dx},${dy} px (dialog frame ${ofw}x${ofh}+${ofx}+${ofy})"
    return 1
  fi
  say "$name: message box asked by「$owner_title」 frame ${fw}x${fh}+${fx}+${fy}, centre off the dialog's by ${dx},${dy} px"
  dialog=$box
  xdotool key Return
  wait_until 10 dialog_gone || {
    problem "the message box did not close on Enter"
    return 1
  }
  dialog=$owner
  timeout 10 xdotool windowactivate --sync "$owner" >/dev/null 2>&1
  xdotool key Escape
  wait_until 10 dialog_gone || {
    problem "the dialog「$owner_title」 did not close on Escape"
    return 1
  }
}

# Minimises the main window to the tray and measures the tray icon's window in its slot.
to_tray() {
  local round=$1 slot_w slot_h
  xdotool windowminimize "$main"
  if ! wait_until 10 hidden; then
    window_info "$main"
    problem "round $round: minimising did not hide the main window (mapped: $mapped, window-manager state: $(wm_state "$main"))"
    return 1
  fi
  if ! wait_until 10 settled find_tray_icon; then
    problem "round $round: no tray icon's window appeared in the tray"
    return 1
  fi
  window_info "$parent"
  slot_w=$w slot_h=$h
  local slot_x=$x slot_y=$y
  window_info "$icon"
  local rel_x=$((x - slot_x)) rel_y=$((y - slot_y))
  if ((rel_x < 0 || rel_y < 0 || rel_x + w > slot_w || rel_y + h > slot_h)); then
    problem "round $round: the tray icon's window ${w}x${h} lies at +${rel_x}+${rel_y} in its ${slot_w}x${slot_h} tray slot, not inside it (on screen at +$x+$y)"
    return 1
  fi
  if ((x < 0 || y < 0 || x + w > screen_w || y + h > screen_h)); then
    problem "round $round: the tray icon's window ${w}x${h}+$x+$y is not wholly on the ${screen_w}x${screen_h} screen"
    return 1
  fi
  icon_x=$((x + w / 2)) icon_y=$((y + h / 2))
  say "$name: round $round: minimised and hidden; tray icon ${w}x${h} at +${rel_x}+${rel_y} in its ${slot_w}x${slot_h} slot (+$x+$y on screen)"
}

click_restores() {
  local round=$1
  xdotool mousemove "$icon_x" "$icon_y" sleep 0.2 click 1
  if ! wait_until 10 restored; then
    window_info "$main"
    problem "round $round: a left click on the tray icon did not bring the window back (mapped: $mapped, window-manager state: $(wm_state "$main"))"
    return 1
  fi
  say "$name: round $round: a left click on the tray icon brought the window back"
}

check_program() {
  name=$1 class=$1
  shift
  log=$work/$name.log
  "$@" >"$log" 2>&1 &
  program_pid=$!

  # The main window, shown and framed, in its place after the start-up.
  if ! wait_until 90 settled find_main; then
    running || problem "it ended at start with code $(wait "$program_pid"; echo $?)" || return 1
    problem "no main window appeared within 90 s"
    return 1
  fi
  if [[ $name == pelmora ]] && ! wait_until 60 grep -q '^Pelmora: ready$' "$log"; then
    problem "the database did not open"
    return 1
  fi
  settled find_main
  frame_info "$main"
  local main_fx=$fx main_fy=$fy main_fw=$fw main_fh=$fh
  if ! inside_area; then
    problem "the main window's frame ${fw}x${fh}+${fx}+${fy} is not wholly inside the work area ${area_w}x${area_h}+${area_x}+${area_y}"
    return 1
  fi
  say "$name: main window frame ${fw}x${fh}+${fx}+${fy}, inside the work area"

  # One dialog, centred on the main window.
  if ! open_dialog || ! wait_until 20 settled find_dialog; then
    problem "the dialog did not open"
    return 1
  fi
  frame_info "$dialog"
  local dx=$((fx + fw / 2 - (main_fx + main_fw / 2))) dy=$((fy + fh / 2 - (main_fy + main_fh / 2)))
  local title
  title=$(xdotool getwindowname "$dialog" 2>/dev/null)
  if ! inside_area; then
    problem "the dialog「$title」's frame ${fw}x${fh}+${fx}+${fy} is not wholly inside the work area"
    return 1
  fi
  if ((dx < -4 || dx > 4 || dy < -4 || dy > 4)); then
    problem "the dialog「$title」's frame ${fw}x${fh}+${fx}+${fy} is off the main window's centre by ${dx},${dy} px (main window frame ${main_fw}x${main_fh}+${main_fx}+${main_fy})"
    return 1
  fi
  say "$name: dialog「$title」 frame ${fw}x${fh}+${fx}+${fy}, inside the work area, centre off by ${dx},${dy} px"
  timeout 10 xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool key Escape
  wait_until 10 dialog_gone || {
    problem "the dialog「$title」 did not close on Escape"
    return 1
  }

  if [[ $name == quillane ]]; then
    box_on_dialog || return 1
  fi

  # The tray, twice round: a left click brings the window back; a right click changes nothing.
  to_tray 1 && click_restores 1 || return 1
  to_tray 2 || return 1
  xdotool mousemove "$icon_x" "$icon_y" sleep 0.2 click 3
  sleep 1
  running || problem "it ended after a right click on its tray icon (code $(wait "$program_pid"; echo $?))" || return 1
  say "$name: round 2: a right click on the tray icon left it running"
  xdotool key Escape
  click_restores 2 || return 1

  # SIGTERM ends it (Pelmora closes its database and exits 0; Quillane ends by the signal or exits 0).
  kill -TERM "$program_pid"
  if ! wait_until 20 eval '! running'; then
    problem "it was still running 20 s after SIGTERM"
    return 1
  fi
  local code
  wait "$program_pid"
  code=$?
  program_pid=''
  if [[ $code != 0 && $code != 143 ]]; then
    problem "after SIGTERM it ended with code $code"
    return 1
  fi
  say "$name: ended on SIGTERM (code $code)"
}

run_program() {
  local home=$work/$1
  mkdir -p "$home/config" "$home/data" "$home/run"
  chmod 0700 "$home/run"
  case $1 in
    quillane)
      mkdir -p "$home/config/Rondel/quillane"
      printf '[STARTUP]\nInTaskTray=1\n' >"$home/config/Rondel/quillane/quillane.ini"
      ;;
    pelmora)
      if ! out=$(env -u FIREBIRD_LOCK HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/run" timeout 120 \
        "$bin/pelmora_tray_database" "$home/data/Rondel.co.ltd/Pelmora/PELMORA.DB" 2>&1); then
        echo "$out" >&2
        echo "desktop check: FAIL: pelmora: its database with the tray setting on could not be made" >&2
        return 1
      fi
      ;;
  esac
  check_program "$1" launch "$home" "$1"
}

# Runs a program with its private settings under HOME, in place of the (background) shell.
launch() {
  local home=$1
  exec env -u FIREBIRD_LOCK -u PELMORA_QUIT_WHEN_READY -u LC_ALL -u LC_MESSAGES -u LC_CTYPE -u LANGUAGE \
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    LANG=ja_JP.UTF-8 TZ=Asia/Tokyo QT_QPA_PLATFORM=xcb PELMORA_REPORT_READY=1 "$bin/$2"
}

# A value of Quillane's settings file.
ini_value() { awk -F= -v key="$2" '$1 == key {sub(/\r$/, "", $2); print $2}' "$1"; }

# Starts Quillane with the settings under the given HOME and waits for its main window, settled.
start_quillane() {
  local home=$1 what=$2
  log=$work/quillane-$3.log
  launch "$home" quillane >"$log" 2>&1 &
  program_pid=$!
  if ! wait_until 90 settled find_main; then
    running || problem "$what: it ended at start with code $(wait "$program_pid"; echo $?)" || return 1
    problem "$what: no main window appeared within 90 s"
    return 1
  fi
}

# Closes the main window from the keyboard and waits for the program to end.
close_main() {
  timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+F4
  if ! wait_until 20 eval '! running'; then
    problem "$1: it did not end when its main window was closed"
    return 1
  fi
  wait "$program_pid"
  program_pid=''
}

# Quillane with its window position restored: started twice, its main window opens where it was
# saved, and closing it saves that same place (it does not creep by a title bar).
check_saved_position() {
  name=quillane class=quillane
  local home=$work/quillane-position start saved_x saved_y
  local ini=$home/config/Rondel/quillane/quillane.ini
  mkdir -p "${ini%/*}" "$home/data" "$home/run"
  chmod 0700 "$home/run"
  printf '[STARTUP]\nWindowPositionRestore=1\nWindowPositionLeft=200\nWindowPositionTop=150\nWindowPositionRight=632\nWindowPositionBottom=423\n' >"$ini"
  saved() {
    saved_x=$(ini_value "$ini" WindowPositionLeft)
    saved_y=$(ini_value "$ini" WindowPositionTop)
  }
  at_saved() { find_main && [[ $x == "$saved_x" && $y == "$saved_y" ]]; }
  for start in 1 2; do
    saved
    start_quillane "$home" "start $start with a saved position" "position-$start" || return 1
    if ! wait_until 10 at_saved; then
      problem "start $start: the main window's client area opened at +$x+$y, not at its saved place +$saved_x+$saved_y"
      return 1
    fi
    close_main "start $start" || return 1
    saved
    if [[ $saved_x != 200 || $saved_y != 150 ]]; then
      problem "start $start: closing it saved the window position +$saved_x+$saved_y, not +200+150 where it opened"
      return 1
    fi
  done
  say "$name: started twice with its window position restored, its main window opened and was saved at +200+150"
}

# Quillane with its window position restored, as a user leaves it. A first start (no place saved
# yet) opens with its whole frame inside the work area. Resized and dragged by its title bar, the
# window is saved and comes back there with its size. Maximised, it is saved with the rectangle it
# had before and comes back maximised (and stays so), three starts running, as the window manager
# may report its state late; un-maximised, it takes that rectangle again.
check_restored_place() {
  name=quillane class=quillane
  local home=$work/quillane-place normal
  local ini=$home/config/Rondel/quillane/quillane.ini
  mkdir -p "${ini%/*}" "$home/data" "$home/run"
  chmod 0700 "$home/run"
  printf '[STARTUP]\nWindowPositionRestore=1\n' >"$ini"
  client() { echo "${w}x${h}+${x}+${y}"; }
  maximised() {
    local state
    state=$(xprop -id "$main" _NET_WM_STATE 2>/dev/null)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
  }
  # Maximised by the window manager: its client area spans the work area's width and reaches its bottom.
  fills_area() {
    maximised && settled find_main && ((x == area_x && w == area_w && y + h == area_y + area_h))
  }
  normal_at() { ! maximised && settled find_main && [[ $(client) == "$1" ]]; }
  saved_as() {
    local saved
    saved="$(ini_value "$ini" WindowPositionRight)x$(ini_value "$ini" WindowPositionBottom)"
    saved+="+$(ini_value "$ini" WindowPositionLeft)+$(ini_value "$ini" WindowPositionTop)"
    saved+=" state $(ini_value "$ini" WindowState)"
    [[ $saved == "$1" ]] && return 0
    problem "$2: closing it saved the window as $saved, not $1"
  }

  start_quillane "$home" "first start" place-1 || return 1
  if ! inside_area; then
    problem "first start: the main window's frame ${fw}x${fh}+${fx}+${fy} is not wholly inside the work area ${area_w}x${area_h}+${area_x}+${area_y}"
    return 1
  fi
  icesh -window "$main" setGeometry 700x480
  if ! wait_until 10 eval 'settled find_main && ((w == 700 && h == 480))'; then
    problem "the window manager did not resize the main window to 700x480 (it is $(client))"
    return 1
  fi
  local before=$x,$y
  # Dragged by its title bar, 90 px right and 60 px down.
  xdotool mousemove $((fx + fw / 2)) $((fy + 8)) mousedown 1 sleep 0.2 \
    mousemove $((fx + fw / 2 + 30)) $((fy + 28)) sleep 0.1 mousemove $((fx + fw / 2 + 60)) $((fy + 48)) sleep 0.1 \
    mousemove $((fx + fw / 2 + 90)) $((fy + 68)) sleep 0.2 mouseup 1
  if ! wait_until 10 eval 'settled find_main && [[ $x,$y != "$before" ]]'; then
    problem "dragging the main window by its title bar did not move it (it is $(client))"
    return 1
  fi
  normal=$(client)
  close_main "after it was moved" || return 1
  saved_as "$normal state 0" "moved to $normal" || return 1
  say "$name: first start inside the work area; resized and dragged to $normal, it was saved there"

  start_quillane "$home" "a start after the move" place-2 || return 1
  if ! wait_until 10 normal_at "$normal"; then
    problem "after the move: the main window came back as $(client), not as $normal where it was closed"
    return 1
  fi
  icesh -window "$main" maximize
  if ! wait_until 10 fills_area; then
    problem "the window manager did not maximise the main window (it is $(client))"
    return 1
  fi
  close_main "maximised" || return 1
  saved_as "$normal state 2" "closed maximised" || return 1
  say "$name: came back as $normal; closed maximised, it was saved as $normal, maximised"

  # Closed maximised again each time: it comes back maximised and is saved with its normal rectangle.
  local start
  for start in 3 4 5; do
    start_quillane "$home" "a start after it was closed maximised" "place-$start" || return 1
    if ! wait_until 10 fills_area; then
      problem "closed maximised, the main window came back as $(client), not maximised over the work area"
      return 1
    fi
    sleep 1
    if ! fills_area; then
      problem "closed maximised, the main window came back maximised and then left that state (it is $(client))"
      return 1
    fi
    ((start == 5)) && break
    close_main "maximised after a start" || return 1
    saved_as "$normal state 2" "closed maximised after a start" || return 1
  done
  icesh -window "$main" restore
  if ! wait_until 10 normal_at "$normal"; then
    problem "un-maximised, the main window is $(client), not $normal as before it was maximised"
    return 1
  fi
  frame_info "$main"
  if ! inside_area; then
    problem "un-maximised, the main window's frame ${fw}x${fh}+${fx}+${fy} is not wholly inside the work area"
    return 1
  fi
  close_main "un-maximised" || return 1
  saved_as "$normal state 0" "closed un-maximised" || return 1
  say "$name: came back maximised three times and stayed so; un-maximised, it took $normal again"
}

for check in "run_program quillane" check_saved_position check_restored_place "run_program pelmora"; do
  if ! $check; then
    failed=1
    [[ -n $program_pid ]] && kill -KILL "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    program_pid=''
  fi
done

if ((failed)); then
  echo "desktop check: FAILED" >&2
  exit 1
fi
say "both programs passed on the desktop"
