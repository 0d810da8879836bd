# Wayland compositors of the big desktops started for the end-to-end scripts, beside the Weston
# of e2e_lib.bash: sway on its headless backend, mutter and kwin nested in a private X server.
# Sourced by e2e_lib.bash (not run: its name does not end in .sh). Each start_* exports
# WAYLAND_DISPLAY and a private XDG_RUNTIME_DIR for the programs started after it, unsets
# DISPLAY and SDL_VIDEODRIVER (so that Boxel finds only Wayland), and adds the compositor to
# started_pids, which the EXIT trap ends.

# The user a compositor runs as when the script runs as root: sway refuses to run as root, and a
# desktop's compositor is a user's program anyway. Boxel and the tools stay root: root reaches
# the compositor's socket in a directory of that user's.
compositor_user=nobody

# compositor_runtime NAME: makes $work/NAME, the compositor's XDG_RUNTIME_DIR (mode 700, owned
# by the compositor's user) and prints its path. $work itself is opened for passing through.
compositor_runtime() {
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  if ((EUID == 0)); then
    chmod o+x "$work"
    chown "$compositor_user:" "$dir"
  fi
  echo "$dir"
}

# compositor_user_command: sets as_user to the words that run a command as the compositor's user
# (as root; otherwise none: the user running the script).
compositor_user_command() {
  as_user=()
  ((EUID == 0)) && as_user=(setpriv --reuid="$compositor_user" --regid="$(id -g "$compositor_user")" --clear-groups)
  return 0
}

# wait_for_socket DIR TENTHS: waits up to TENTHS tenths of a second for a Wayland socket
# (wayland-N) in DIR; prints its name.
wait_for_socket() {
  local dir=$1 tenths=$2
  socket_in() {
    local socket
    for socket in "$dir"/wayland-*; do
      [[ -S $socket ]] && { found_socket=$(basename "$socket"); return 0; }
    done
    return 1
  }
  found_socket=
  wait_until -t "$((tenths / 10)).$((tenths % 10))" socket_in && echo "$found_socket"
}

# compositor_started NAME DIR PID LOG: waits up to 30 s for the compositor's socket and exports
# WAYLAND_DISPLAY and XDG_RUNTIME_DIR for it; ends the script as failed when none came.
compositor_started() {
  local name=$1 dir=$2 pid=$3 log=$4 socket
  if ! socket=$(wait_for_socket "$dir" 300) || ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $name did not start: $(tail -n 5 "$log")"
    exit 1
  fi
  export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$dir
  unset DISPLAY SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
}

# start_sway WIDTH HEIGHT [SCALE]: starts sway on its headless backend (drawn on the processor
# by pixman, no input devices) with one output of WIDTH x HEIGHT pixels at desktop scale SCALE
# (default 1), as an unprivileged user when run as root, and waits until its IPC answers.
# Exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK (for swaymsg); sway_pid is its process.
# Keys come from wtype (a virtual keyboard), the screen from grim. Windows are not tiled with
# gaps or titles: a window of sway's fills the output but for a 1-pixel border.
sway_pid=
start_sway() {
  local width=$1 height=$2 scale=${3:-1} dir
  need_tools sway swaymsg setpriv
  dir=$(compositor_runtime sway-runtime)
  compositor_user_command
  cat >"$dir/config" <<CONFIG
output HEADLESS-1 mode ${width}x${height} position 0 0 scale $scale bg #203040 solid_color
default_border pixel 1
xwayland disable
CONFIG
  chmod 644 "$dir/config"
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    "${as_user[@]}" sway --config "$dir/config" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  started_pids+=("$sway_pid")
  compositor_started sway "$dir" "$sway_pid" "$work/sway.log"
  sway_answers() {
    for SWAYSOCK in "$dir"/sway-ipc.*.sock; do :; done
    [[ -S $SWAYSOCK ]] && swaymsg -s "$SWAYSOCK" -t get_outputs >/dev/null 2>&1
  }
  wait_until sway_answers || { echo "FAIL: sway's IPC did not answer: $(tail -n 5 "$work/sway.log")"; exit 1; }
  export SWAYSOCK
}
