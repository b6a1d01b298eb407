#!/usr/bin/env bash
# The real Lookwise on a real X server (Xvfb), driven with xdotool as a user drives it:
#  1. a panel that takes part of the screen (the root window's work area): the taskbar advice
#     comes before the screen reminder; without one, the reminder alone;
#  2. feedback from the toolbar for a model typed with a backslash, through the real
#     xdg-email, whose hook records the mailto URL it would open;
#  3. a reminder counter spoilt under the running program and a resize: the error is reported,
#     the program lives on; the Exit button then ends it cleanly.
# Usage: lookwise-under-x.sh LOOKWISE LWCAT FEEDBACK_ADDRESS
# Exits 77 (skipped) when Xvfb, xdotool, xprop or xdg-email is missing.
set -uo pipefail

lookwise=$1 lwcat=$2 feedback=$3
for tool in Xvfb xdotool xprop xdg-email; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The program runs on the X server here, whatever the test run set for the others.
export QT_QPA_PLATFORM=xcb
tmp=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$tmp/app.log" ] && tail -20 "$tmp/app.log"; exit 1; }

# The program folder as an installation lays it out, and a home of its own.
prog=$tmp/Lookwise
mkdir -p "$prog" "$tmp/home" "$tmp/bin"
cp "$lookwise" "$prog/Lookwise" || fail "cannot copy the program"
"$lwcat" demo "$prog" --models 400 --parts 400 >/dev/null || fail "lwcat demo"
for c in MSMAPI32.OCX Keysta32.OCX; do echo "component stand-in" > "$prog/$c"; done
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
export XDG_RUNTIME_DIR=$tmp/run && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The user's mail program: a mailto handler is set, and xdg-email's hook records the URL.
cat > "$tmp/bin/xdg-email-hook.sh" <<EOF
#!/bin/sh
printf '%s' "\$1" > '$tmp/mailto'
EOF
chmod +x "$tmp/bin/xdg-email-hook.sh"
mkdir -p "$XDG_DATA_HOME/applications"
cat > "$XDG_DATA_HOME/applications/lookwise-test-mail.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test mail
Exec=true %u
MimeType=x-scheme-handler/mailto;
EOF
xdg-mime default lookwise-test-mail.desktop x-scheme-handler/mailto
[ -n "$(xdg-mime query default x-scheme-handler/mailto)" ] || fail "could not set a mailto handler"
export PATH=$tmp/bin:$PATH

start_x() {  # width height [work-area height]
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; }
  exec 3>"$tmp/display"
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || { echo "SKIP: Xvfb did not start"; exit 77; }
  export DISPLAY=:$(cat "$tmp/display")
  : > "$tmp/display"
  if [ -n "${3:-}" ]; then
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $1, $3" || fail "work area"
  fi
}

start_lookwise() {
  "$prog/Lookwise" > "$tmp/app.log" 2>&1 &
  app_pid=$!
}

# Closes every box titled like $1 as it comes, until the counter file holds $2; prints how many.
close_reminders() {
  local title=$1 want=$2 count=0 seen=
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || fail "Lookwise ended while showing reminders"
    if [ "$( { tr -d '\r\n' < "$prog/ScrnMsgCnt"; } 2>/dev/null)" = "$want" ]; then echo "$count"; return; fi
    local w
    w=$(xdotool search --name "$title" 2>/dev/null | head -1)
    if [ -n "$w" ] && [ "$w" != "$seen" ]; then
      count=$((count + 1)); seen=$w
      xdotool windowactivate --sync "$w" 2>/dev/null; xdotool key --window "$w" Return 2>/dev/null
    elif [ -n "$w" ]; then
      xdotool key --window "$w" Return 2>/dev/null
    else
      seen=
    fi
    sleep 0.1
  done
  fail "the reminders never finished (counter: $(cat "$prog/ScrnMsgCnt" 2>/dev/null))"
}

frame_window() {
  local w
  w=$(xdotool search --sync --limit 1 --name '^Lookwise' 2>/dev/null | head -1)
  [ -n "$w" ] || fail "no frame window"
  echo "$w"
}

# 1. A panel keeps 40 pixels of a 1366 x 768 screen: advice, then the reminder.
start_x 1366 768 728
rm -f "$prog/ScrnMsgCnt"
start_lookwise
boxes=$(close_reminders "Screen Setting Issues \\(1 of 5 reminders\\)" 1) || exit 1
[ "$boxes" = 2 ] || fail "with a panel: $boxes reminder boxes, expected the taskbar advice and the reminder"
kill "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=

#    The whole screen free: the reminder alone.
start_x 1366 768
rm -f "$prog/ScrnMsgCnt"
start_lookwise
boxes=$(close_reminders "Screen Setting Issues \\(1 of 5 reminders\\)" 1) || exit 1
[ "$boxes" = 1 ] || fail "without a panel: $boxes reminder boxes, expected the reminder alone"

# 2. Feedback for a model typed with a backslash.
frame=$(frame_window)
xdotool windowactivate --sync "$frame" 2>/dev/null
xdotool windowfocus --sync "$frame"
xdotool type --delay 40 'zq\9'
sleep 0.5
# The feedback button: 2940 twips from the left, 45 down, 555 x 510 twips (15 per pixel).
xdotool mousemove --window "$frame" $((2940 / 15 + 18)) $((45 / 15 + 17)) click 1
for _ in $(seq 100); do [ -s "$tmp/mailto" ] && break; sleep 0.1; done
[ -s "$tmp/mailto" ] || fail "no mail reached xdg-email"
expected="mailto:${feedback}?subject=Notice%20Re%20Lookup%20Item%20That%20Was%20Wanted%20But%20Is%20Not%20Here&body=Searching%20on%20Model%20Number%20ZQ%5C9%2C%20I%20was%20unable%20to%20find%20any%20matches.%20%20Please%20add%20this%20model%20to%20the%20Lookwise%20database.%20%20Thank%20you"
got=$(cat "$tmp/mailto")
[ "$got" = "$expected" ] || fail "mailto URL
  got      $got
  expected $expected"
[ -n "${LW_E2E_SHOTS:-}" ] && command -v import >/dev/null && import -window root "$LW_E2E_SHOTS/feedback.png"

# 3. A counter spoilt under the running program, then a resize that needs a reminder.
printf 'two\r\n' > "$prog/ScrnMsgCnt"
xdotool windowsize --sync "$frame" 1300 700 2>/dev/null || xdotool windowsize "$frame" 1300 700
advisory=
for _ in $(seq 100); do
  advisory=$(xdotool search --name 'Error Advisory -- Lookwise' 2>/dev/null | head -1)
  [ -n "$advisory" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "Lookwise ended on a resize with a spoilt counter"
  sleep 0.1
done
[ -n "$advisory" ] || fail "the spoilt counter was never reported"
[ -n "${LW_E2E_SHOTS:-}" ] && command -v import >/dev/null && import -window root "$LW_E2E_SHOTS/counter.png"
xdotool key --window "$advisory" Escape
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "Lookwise ended after reporting the spoilt counter"
[ "$(cat "$prog/ScrnMsgCnt")" = "$(printf 'two\r\n')" ] || fail "the spoilt counter was changed"

# The Exit button (5010 twips from the left) ends the program at once, cleanly.
xdotool mousemove --window "$frame" $((5010 / 15 + 18)) $((45 / 15 + 17)) click 1
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Exit did not end the program"
wait "$app_pid"; rc=$?; app_pid=
[ "$rc" = 0 ] || fail "Lookwise ended with $rc"
echo "PASS"
