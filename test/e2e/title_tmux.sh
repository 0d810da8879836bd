#!/usr/bin/env bash
# Where the title screen starts: on row 1 unless asked otherwise, whatever row the terminal's
# cursor stands on; on a given row with --start-row N; on the terminal cursor's row with
# --start-row terminal.
#
# Boxel runs in a detached tmux terminal of 80 x 25 whose cursor has been put on a known row:
# headless with --screenshot (with no key to come the run ends at the title's wait for a key,
# so the picture shows the title as the user sees it), and as a window on a private X server,
# whose picture is read back with xwd while the title waits. Each picture is reduced to which
# of the 40 x 25 text cells hold ink (text, attribute 15 after the palette is loaded).
#
# Usage: bash title_tmux.sh path/to/boxel     (needs tmux, Xvfb, xdotool, xwd and python3)
set -u
BOXEL=${1:?usage: title_tmux.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
faults_setup
need_tools tmux python3 xdotool xwd

# ink_rows png FILE | ink_rows xwd FILE: one line per text row, "NN ####....", '#' for each of
# the 40 cells that holds ink. A PNG is Boxel's indexed screenshot (ink: attribute 15, and the
# palette must be loaded); an xwd dump is the window's picture, 4:3 over the whole window.
ink_rows() {
  python3 - "$1" "$2" "$here/helpers" <<'PY'
import sys

sys.path.insert(0, sys.argv[3])
import xwd_image
from png_image import read_indexed_png

kind, path = sys.argv[1], sys.argv[2]

def png_pixels(data):
    width, height, palette, indices = read_indexed_png(data)
    assert (width, height) == (320, 200), (width, height)
    # Registers 0 and 15 after the palette is loaded: blue levels 15 and 45.
    assert palette[0] == (0, 0, 61) and palette[15] == (0, 0, 182), (palette[0], palette[15])
    pixels = [indices[y * width:(y + 1) * width] for y in range(height)]
    return lambda row, column: any(pixels[row * 8 + dy][column * 8 + dx] == 15 for dy in range(8) for dx in range(8))

def window_pixels(data):
    width, height, rows = xwd_image.read_xwd(data)
    assert width * 3 == height * 4, "the test window is 4:3: %dx%d" % (width, height)
    # A cell's inside, one window pixel in from its edges where scaling may blend; ink is the
    # text's blue (182), the background's is 61.
    def ink(row, column):
        x0, x1 = column * 8 * width // 320 + 1, (column + 1) * 8 * width // 320 - 1
        y0, y1 = row * 8 * height // 200 + 1, (row + 1) * 8 * height // 200 - 1
        return any(rows[y][3 * x + 2] > 150 for y in range(y0, y1) for x in range(x0, x1))
    return ink

data = open(path, "rb").read()
ink = png_pixels(data) if kind == "png" else window_pixels(data)
for row in range(25):
    print("%02d %s" % (row + 1, "".join("#" if ink(row, column) else "." for column in range(40))))
PY
}

# The ink of a row holding TEXT from column 1.
ink_of() {
  local text=$1 cells="" i
  for ((i = 0; i < 40; i++)); do
    if ((i < ${#text})) && [[ ${text:i:1} != " " ]]; then cells+="#"; else cells+="."; fi
  done
  echo "$cells"
}
BLANK_ROW=$(ink_of "")
LINE1=$(ink_of "Boxel - Draws random solid VGA boxes ")
LINE9=$(ink_of "Start with Boxel /p to see palette.")
PROMPT=$(ink_of "Press any key to start.      ")
INSTRUCTIONS=(
  "Boxel - Draws random solid VGA boxes "
  "Press ESC to end"
  "      Space bar to clear screen "
  "      Return to Pause "
  "      S to make the display slower."
  "      F to make it Faster."
  "      T for Timed screen clear (default)"
  "      H for Hold screen (no timed clear)"
  "Start with Boxel /p to see palette."
)
# Row 23 after a start low enough that the ninth line lands there: the 29 blanks of the wipe,
# then the last six characters of that line ("lette.").
ROW23_LOW="$(printf '.%.0s' {1..29})######....."

# expect_row NAME ROWS_FILE ROW EXPECTED_INK
expect_row() {
  local got
  got=$(awk -v row="$(printf '%02d' "$3")" '$1 == row { print $2 }' "$2")
  [[ $got == "$4" ]] || fail "$1: row $3 shows $got, expected $4"
}

# in_terminal NAME NEWLINES ARGUMENT...: runs Boxel with ARGUMENTs in a fresh 80 x 25 tmux
# terminal after printing NEWLINES line ends (from the top), so that its cursor stands on row
# NEWLINES + 1, at most the last.
in_terminal() {
  local name=$1 newlines=$2
  shift 2
  pane_start "$name" bash -c 'printf "\033[H\033[2J"; for ((i = 0; i < $0; i++)); do printf "\n"; done; exec "$@"' \
    "$newlines" "$BOXEL" "$@"
}

# headless NAME NEWLINES ARGUMENT...: a headless run in the terminal, to its screenshot's ink
# rows in $work/NAME.rows. True when that worked.
headless() {
  local name=$1 newlines=$2 status
  shift 2
  in_terminal "$name" "$newlines" --headless --screenshot "$work/$name.png" "$@" || return 1
  status=$(pane_wait "$name")
  [[ $status == 0 ]] || { fail "$name: exit status '${status:-none within 30 s}': $(pane_stderr "$name")"; return 1; }
  [[ -s $work/$name.png ]] || { fail "$name: no screenshot written"; return 1; }
  ink_rows png "$work/$name.png" >"$work/$name.rows" || { fail "$name: screenshot unreadable"; return 1; }
}

# windowed NAME NEWLINES ARGUMENT...: a window run in the terminal; the window's ink rows while
# the title waits for its key go to $work/NAME.rows; then Escape twice (past the title, then
# the end) must end it with status 0. True when the picture was read.
windowed() {
  local name=$1 newlines=$2 window status got=1
  shift 2
  in_terminal "$name" "$newlines" --window --scale 2 "$@" || return 1
  window=$(boxel_window "$(pane_pid "$name")")
  if [[ -z $window ]]; then
    fail "$name: no window appeared: $(pane_stderr "$name")"
    kill -KILL "$(pane_pid "$name")" 2>/dev/null
    return 1
  fi
  # The title stands whole from the first picture on: wait for the window to show one.
  title_read() {
    xwd -silent -id "$window" >"$work/$name.xwd" && ink_rows xwd "$work/$name.xwd" >"$work/$name.rows" &&
      grep -q '#' "$work/$name.rows"
  }
  if wait_until title_read; then
    got=0
  else
    fail "$name: the window showed no title: $(cat "$work/$name.rows" 2>/dev/null | tr '\n' '|')"
  fi
  xdotool key --window "$window" Escape
  sleep 0.5
  xdotool key --window "$window" Escape
  status=$(pane_wait "$name")
  [[ $status == 0 ]] || fail "$name: exit status '${status:-none within 30 s}': $(pane_stderr "$name")"
  # xdotool presses a key for the focused window through the server's test extension but lets
  # it go with an event sent to the window, which the press ended: Escape would stay down, and
  # the server's key repeat would end the next run on this server at once.
  xdotool keyup Escape 2>/dev/null
  return "$got"
}

# Every row of two runs alike.
expect_same_rows() {
  if ! cmp -s "$work/$2.rows" "$work/$3.rows"; then
    fail "$1: $2 and $3 differ: $(diff "$work/$2.rows" "$work/$3.rows" | tr '\n' ' ')"
  fi
}

# The title laid out from row 1: the nine lines on rows 1 to 9, the prompt on row 24.
expect_from_row_1() {
  local name=$1 row
  for row in 1 2 3 4 5 6 7 8 9; do expect_row "$name" "$work/$name.rows" "$row" "$(ink_of "${INSTRUCTIONS[row - 1]}")"; done
  for row in 10 11 12 19 20 21 22 23 25; do expect_row "$name" "$work/$name.rows" "$row" "$BLANK_ROW"; done
  expect_row "$name" "$work/$name.rows" 24 "$PROMPT"
}

# The title of a start on row 16 or lower: each line end on row 24 scrolls, so the nine lines
# end up on rows 15 to 23, under the notice block on rows 15 to 18 and the wipe on row 23.
expect_from_low_row() {
  local name=$1 row
  for row in 1 2 3 4 5 6 7 8 9 10 11 12 25; do expect_row "$name" "$work/$name.rows" "$row" "$BLANK_ROW"; done
  for row in 19 20 21 22; do expect_row "$name" "$work/$name.rows" "$row" "$(ink_of "${INSTRUCTIONS[row - 15]}")"; done
  expect_row "$name" "$work/$name.rows" 23 "$ROW23_LOW"
  expect_row "$name" "$work/$name.rows" 24 "$PROMPT"
}

# --- Headless, in a terminal ----------------------------------------------------------------
# The terminal's cursor on its last row: no start row asked for, so row 1.
headless headless_last_row 30 && expect_from_row_1 headless_last_row

# --start-row terminal, cursor on row 5, column 1: the nine lines take rows 5 to 13.
if headless terminal_row5 4 --start-row terminal; then
  for row in 1 2 3 4; do expect_row terminal_row5 "$work/terminal_row5.rows" "$row" "$BLANK_ROW"; done
  expect_row terminal_row5 "$work/terminal_row5.rows" 5 "$LINE1"
  expect_row terminal_row5 "$work/terminal_row5.rows" 12 "$(ink_of "      H for Hold screen (no timed clear)")"
  expect_row terminal_row5 "$work/terminal_row5.rows" 23 "$BLANK_ROW"
  expect_row terminal_row5 "$work/terminal_row5.rows" 24 "$PROMPT"
fi

# --start-row terminal on the terminal's last row: one row higher, row 24, so the lines scroll.
headless terminal_last_row 30 --start-row terminal && expect_from_low_row terminal_last_row

# --start-row 20, and 25 (which starts on row 24, the lowest a start can be).
headless row20 30 --start-row 20 && expect_from_low_row row20
headless row25 0 --start-row 25 && expect_from_low_row row25 && expect_same_rows "--start-row 25" row25 terminal_last_row
headless row3 30 --start-row 3 && expect_row row3 "$work/row3.rows" 3 "$LINE1" && expect_row row3 "$work/row3.rows" 11 "$LINE9"

# Not started from a terminal at all: row 1 again.
if "$BOXEL" --headless --screenshot "$work/no_terminal.png" </dev/null >"$work/no_terminal.out" 2>&1; then
  ink_rows png "$work/no_terminal.png" >"$work/no_terminal.rows" && expect_from_row_1 no_terminal
else
  fail "no_terminal: boxel failed: $(cat "$work/no_terminal.out")"
fi

# --- A window started from the terminal -------------------------------------------------------
start_xvfb
# The window is not the text screen the command was typed on: the title from row 1 although
# the terminal's cursor is on its last row, exactly as the headless run shows it.
windowed window_last_row 30 && expect_from_row_1 window_last_row && expect_same_rows window window_last_row headless_last_row
# --start-row 20 lays the title out for row 20, in the window as headless.
windowed window_row20 30 --start-row 20 && expect_from_low_row window_row20 && expect_same_rows "window --start-row 20" window_row20 row20

finish "the title starts on row 1, on the row given by --start-row, or on the terminal's row when asked"
