#!/usr/bin/env bash
# Boxel under the real screensaver daemon (xscreensaver) on a virtual X server. The daemon runs
# as an ordinary user, as it refuses to run as root: run as root, the script makes a system user
# for the run and removes it afterwards. That user's ~/.xscreensaver (in the scratch directory)
# is made by the setup line of the screensaver page (docs/screensaver.md), taken from the page,
# so that the steps a user follows are the steps tested. Checked: `xscreensaver-command
# -activate` makes the daemon start Boxel and no other screensaver, and one second later the
# screen shows the drawing (many colours with red or green, and moving), not the title's text in
# blues; `-deactivate` ends Boxel, leaving no process of it; after the page's removal line the
# daemon runs no Boxel any more.
#
# Usage: bash daemon_xvfb.sh path/to/boxel
#          runs a copy of that binary and the SDL module beside it (the daemon's user may not
#          be able to read the build directory)
#        bash daemon_xvfb.sh --installed
#          runs the installed Boxel by its bare name, with the daemon's PATH holding nothing
#          else: it must be found through the daemon's own directory of screensavers
# Needs Xvfb, xscreensaver, a C compiler and libX11 (the window helper), setpriv and, as root,
# useradd and userdel.

set -u
BOXEL=${1:?usage: daemon_xvfb.sh path/to/boxel | --installed}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
e2e_setup
need_tools xscreensaver xscreensaver-command cc setpriv pgrep ps awk grep sed

# The screensaver page's lines for ~/.xscreensaver: the one that makes it, and the one that takes
# Boxel out.
readme=$here/../../docs/screensaver.md
readme_lines=$(sed -n 's/^    //p' "$readme")
setup_line=$(grep -F '> ~/.xscreensaver' <<<"$readme_lines")
removal_line=$(grep -E '^sed .*~/\.xscreensaver$' <<<"$readme_lines")
if [[ $(wc -l <<<"$setup_line") -ne 1 || -z $setup_line || $(wc -l <<<"$removal_line") -ne 1 || -z $removal_line ]]; then
  echo "FAIL: docs/screensaver.md has no single line that makes ~/.xscreensaver and one that takes Boxel out"
  exit 1
fi

# --- The daemon's user ------------------------------------------------------------------------
user=$(id -un)
made_user=
daemon_pid=
# The processes descended from the daemon, as "PID NAME" lines.
daemon_descendants() {
  [[ -n $daemon_pid ]] || return 0
  ps -e -o pid=,ppid=,comm= | awk -v daemon="$daemon_pid" '
    { parent[$1] = $2; name[$1] = $3 }
    END {
      for (pid in parent) {
        up = parent[pid]
        while (up in parent && up != daemon) up = parent[up]
        if (up == daemon) print pid, name[pid]
      }
    }'
}
finish_daemon() {
  local pid descendants
  if [[ -n $daemon_pid ]]; then
    descendants=$(daemon_descendants | cut -d' ' -f1)
    kill "$daemon_pid" 2>/dev/null
    sleep 0.5
    for pid in $descendants; do kill -KILL "$pid" 2>/dev/null; done
  fi
  # Whatever the user made for this run still runs (the daemon's helpers, Boxel) is ended by id.
  if [[ -n $made_user ]]; then
    sleep 0.5
    for pid in $(pgrep -u "$made_user"); do kill -KILL "$pid" 2>/dev/null; done
    sleep 0.2
    userdel "$made_user" 2>/dev/null || echo "note: could not remove the user $made_user"
  fi
  cleanup
}
trap finish_daemon EXIT
if [[ $(id -u) -eq 0 ]]; then
  need_tools useradd userdel
  user=boxel-saver-$$
  if ! useradd --system --user-group --no-create-home --home-dir "$work/home" \
    --shell /usr/sbin/nologin "$user" 2>"$work/useradd.log"; then
    echo "FAIL: could not make a user for the daemon: $(cat "$work/useradd.log")"
    exit 1
  fi
  made_user=$user
fi
# The scratch directory is the user's home: it must be able to reach it.
chmod 755 "$work"
mkdir -p "$work/home" "$work/bin" "$work/empty"

if [[ $BOXEL == --installed ]]; then
  command=boxel
  path=$work/empty
else
  module=$(dirname "$BOXEL")/boxel-sdl.so
  if [[ ! -f $module ]]; then
    echo "FAIL: no SDL module beside $BOXEL"
    exit 1
  fi
  cp "$BOXEL" "$module" "$work/bin/"
  command=$work/bin/boxel
  path=/usr/bin:/bin
fi
# Runs a line of the page as the daemon's user would type it, in a shell of that user.
as_user=()
[[ -n $made_user ]] && as_user=("$(command -v setpriv)" --reuid "$made_user" --regid "$made_user" --clear-groups)
run_as_user() {
  (cd "$work/home" && env -i HOME="$work/home" PATH=/usr/bin:/bin "${as_user[@]}" bash -c "$1") 2>&1
}
[[ -n $made_user ]] && chown -R "$made_user:" "$work/home"
# A build's Boxel is named by its path (an installed package's link would be found first by
# the bare name); the installed one runs by its bare name, exactly as the page has it.
line=$setup_line
[[ $BOXEL == --installed ]] || line=${setup_line//boxel --root/$command --root}
made=$(run_as_user "$line") || { echo "FAIL: the page's setup line failed: $made"; exit 1; }
# The test's own settings, after the page's: no waiting, locking or fading.
printf 'timeout:\t0:30:00\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\n' >>"$work/home/.xscreensaver"
echo "~/.xscreensaver by the page: $line"

helper=$work/make_window
if ! cc -O1 -o "$helper" "$here/helpers/make_window.c" -lX11 2>"$work/cc.log"; then
  echo "FAIL: the window helper does not build: $(cat "$work/cc.log")"
  exit 1
fi
start_xvfb
root=$("$helper" root)

# --- The daemon -------------------------------------------------------------------------------
# Nothing of this shell's environment but the display reaches the daemon and so Boxel; the
# sanitizers' settings are passed on for a sanitized build.
environment=(HOME="$work/home" USER="$user" LOGNAME="$user" PATH="$path" DISPLAY="$DISPLAY")
for variable in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [[ -n ${!variable:-} ]] && environment+=("$variable=${!variable}")
done
(cd "$work/home" && exec env -i "${environment[@]}" "${as_user[@]}" \
  "$(command -v xscreensaver)" -no-splash -verbose) </dev/null >"$work/daemon.log" 2>&1 &
daemon_pid=$!
ready=
for _ in $(seq 100); do
  xscreensaver-command -version >/dev/null 2>&1 && { ready=1; break; }
  sleep 0.1
done
if [[ -z $ready ]]; then
  echo "FAIL: the daemon did not start: $(tail -n 5 "$work/daemon.log")"
  exit 1
fi

# The ids of the Boxel processes the daemon started.
boxel_pids() { daemon_descendants | awk '$2 == "boxel" { print $1 }'; }
# True while process $1 runs (a process that has ended but not been collected by its parent,
# a zombie, counts as ended: the daemon's helper may end before collecting it).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# --- Activate: Boxel draws at once --------------------------------------------------------------
xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
sleep 1
read -r width height colours tinted _ _ first < <("$helper" sample "$root")
pids=$(boxel_pids)
boxel_pid=${pids%% *}
[[ -n $boxel_pid ]] && started_pids+=("$boxel_pid")
if [[ -z $pids ]]; then
  fail "no Boxel runs 1 s after -activate: $(grep -i -E 'boxel|forked|exited' "$work/daemon.log" | tail -n 5)"
else
  [[ $(wc -w <<<"$pids") -eq 1 ]] || fail "more than one Boxel runs: $pids"
  others=$(grep -o 'forked "[^"]*"' "$work/daemon.log" | grep -v -e 'boxel --root' -e 'xscreensaver-gl-visual')
  [[ -z $others ]] || fail "the daemon ran another screensaver: $others"
  exe=$(readlink "/proc/$boxel_pid/exe")
  if [[ $BOXEL == --installed ]]; then
    [[ $exe == /usr/bin/boxel ]] || fail "the daemon ran $exe, expected the installed /usr/bin/boxel"
  else
    [[ $exe == "$work/bin/boxel" ]] || fail "the daemon ran $exe, expected $work/bin/boxel"
  fi
  [[ ${tinted:-0} -ge 20 ]] ||
    fail "1 s after -activate the screen has ${tinted:-no} colours with red or green of ${colours:-no} (the title's text is in blues alone), expected the drawing"
  sleep 0.5
  read -r _ _ _ _ _ _ second < <("$helper" sample "$root")
  [[ $second != "$first" ]] || fail "the picture on the screen does not change"
  echo "activated: Boxel ($exe) shows ${width}x$height with $colours colours, $tinted with red or green"
fi

# --- Deactivate: Boxel ends ---------------------------------------------------------------------
# Boxel is followed by its process id: when the daemon's helper ends, a Boxel still running
# would no longer be among the daemon's descendants.
xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate failed"
if [[ -n $boxel_pid ]]; then
  gone=
  for _ in $(seq 100); do
    running "$boxel_pid" || { gone=1; break; }
    sleep 0.1
  done
  [[ -n $gone ]] || fail "Boxel (pid $boxel_pid) still runs 10 s after -deactivate"
  grep -q "killing pid $boxel_pid" "$work/daemon.log" || fail "the daemon did not say that it ended Boxel"
fi
[[ -z $(boxel_pids) ]] || fail "another Boxel runs after -deactivate: $(boxel_pids)"

# --- The page's removal: the daemon shows Boxel no more ---------------------------------------------
# The screensavers the daemon started since line $1 of its log, but for its visual probe.
started_since() { tail -n +"$1" "$work/daemon.log" | grep -o 'forked "[^"]*"' | grep -v xscreensaver-gl-visual; }
removed=$(run_as_user "$removal_line") || fail "the page's removal line failed: $removed"
grep -q boxel "$work/home/.xscreensaver" && fail "~/.xscreensaver still names Boxel: $(grep boxel "$work/home/.xscreensaver")"
log_lines=$(($(wc -l <"$work/daemon.log") + 1))
xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed after the removal"
for _ in $(seq 50); do
  [[ -n $(started_since "$log_lines") ]] && break
  sleep 0.1
done
sleep 0.5
after=$(started_since "$log_lines")
if [[ -z $after ]]; then
  fail "after the removal the daemon started no screensaver on -activate"
else
  grep -q boxel <<<"$after" && fail "after the page's removal the daemon still runs Boxel: $after"
  echo "after the page's removal the daemon runs: $after"
fi
[[ -z $(boxel_pids) ]] || fail "a Boxel runs after the page's removal: $(boxel_pids)"
xscreensaver-command -deactivate >/dev/null 2>&1

finish "set up by the page, the daemon runs Boxel ($command --root) alone, which draws at once and ends on -deactivate; removed by the page, it runs Boxel no more"
