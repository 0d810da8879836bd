#!/usr/bin/env bash
# The title screen starts on the row where the terminal's cursor stood.
#
# Runs `boxel --headless --screenshot FILE` (standard input and output on the terminal, so
# that it can ask where the cursor is) in a detached tmux terminal of 80 x 25 whose cursor
# has been put on a known row, and reads from the PNG which text rows hold ink (attribute 15).
# With no keys to come, the headless run ends at the title screen's wait for a key, so the
# screenshot shows the title as the user would see it.
#
# Usage: bash title_tmux.sh path/to/boxel
set -u

BOXEL=${1:?usage: title_tmux.sh path/to/boxel}
if ! "$BOXEL" --version >/dev/null 2>&1; then
  echo "SKIP: $BOXEL --version fails; the program is not built yet"
  exit 0
fi
for tool in tmux python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed for this test"; exit 1; }
done

work=$(mktemp -d)
socket="boxel-e2e-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Prints one line per text row: "NN ####...." with '#' for each of the 40 cells that holds a
# pixel of attribute 15. Also checks the PNG's form and that the palette was loaded.
ink_rows() {
  python3 - "$1" <<'PY'
import struct, sys, zlib

data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
at, idat, palette, header = 8, b"", None, None
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", body)
    elif kind == b"PLTE":
        palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
width, height, depth, colour_type, _, _, interlace = header
assert (width, height, depth, colour_type, interlace) == (320, 200, 8, 3, 0), header
# Registers 0 and 15 after the palette is loaded: blue levels 15 and 45.
assert palette[0] == (0, 0, 61) and palette[15] == (0, 0, 182), (palette[0], palette[15])

raw = zlib.decompress(idat)
stride = width + 1
pixels, previous = [], bytearray(width)
for y in range(height):
    kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
    for x in range(width):
        left = line[x - 1] if x else 0
        up = previous[x]
        corner = previous[x - 1] if x else 0
        if kind == 1:
            line[x] = (line[x] + left) & 255
        elif kind == 2:
            line[x] = (line[x] + up) & 255
        elif kind == 3:
            line[x] = (line[x] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    pixels.append(line)
    previous = line
for row in range(25):
    cells = "".join(
        "#" if any(pixels[row * 8 + dy][column * 8 + dx] == 15 for dy in range(8) for dx in range(8)) else "."
        for column in range(40))
    print("%02d %s" % (row + 1, cells))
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
PROMPT=$(ink_of "Press any key to start.      ")

# expect_row NAME ROWS_FILE ROW EXPECTED_INK
expect_row() {
  local got
  got=$(awk -v row="$(printf '%02d' "$3")" '$1 == row { print $2 }' "$2")
  [[ $got == "$4" ]] || fail "$1: row $3 shows $got, expected $4"
}

# run_in_tmux NAME NEWLINES: clears the terminal, prints NEWLINES line ends and starts boxel.
run_in_tmux() {
  local name=$1 newlines=$2 png="$work/$1.png"
  cat >"$work/$name.sh" <<INNER
printf '\033[H\033[2J'
for ((i = 0; i < $newlines; i++)); do printf '\n'; done
"$BOXEL" --headless --screenshot "$png" 2>"$work/$name.out"
echo \$? >"$work/$name.status"
INNER
  # No status line: the pane is the whole 80 x 25 terminal.
  echo "set-option -g status off" >"$work/tmux.conf"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s "$name" "bash '$work/$name.sh'" ||
    { fail "$name: tmux did not start"; return 1; }
  local waited=0
  until [[ -s "$work/$name.status" ]] || ((waited >= 300)); do sleep 0.1; waited=$((waited + 1)); done
  [[ -s "$work/$name.status" ]] || { fail "$name: boxel did not finish within 30 s"; return 1; }
  [[ $(cat "$work/$name.status") == 0 ]] || { fail "$name: exit status $(cat "$work/$name.status"): $(cat "$work/$name.out")"; return 1; }
  [[ -s $png ]] || { fail "$name: no screenshot written"; return 1; }
  ink_rows "$png" >"$work/$name.rows" || { fail "$name: screenshot unreadable"; return 1; }
}

# Cursor on row 5, column 1: the nine key lines take rows 5 to 13, rows 1 to 4 stay empty.
if run_in_tmux row5 4; then
  for row in 1 2 3 4; do expect_row row5 "$work/row5.rows" "$row" "$BLANK_ROW"; done
  expect_row row5 "$work/row5.rows" 5 "$LINE1"
  expect_row row5 "$work/row5.rows" 12 "$(ink_of "      H for Hold screen (no timed clear)")"
  expect_row row5 "$work/row5.rows" 23 "$BLANK_ROW"
  expect_row row5 "$work/row5.rows" 24 "$PROMPT"
  expect_row row5 "$work/row5.rows" 25 "$BLANK_ROW"
fi

# Cursor on the terminal's last row: the text starts one row higher, on row 24, and the key
# lines scroll up into rows 15 to 23. Row 23 keeps only "lette." after the 29-blank wipe.
if run_in_tmux last_row 30; then
  for row in 1 2 3 4 5 6 7 8 9 10 11 12; do expect_row last_row "$work/last_row.rows" "$row" "$BLANK_ROW"; done
  expect_row last_row "$work/last_row.rows" 23 "$(printf '.%.0s' {1..29})######....."
  expect_row last_row "$work/last_row.rows" 24 "$PROMPT"
fi

# Not started from a terminal: the title starts on row 1.
png="$work/no_terminal.png"
if "$BOXEL" --headless --screenshot "$png" </dev/null >"$work/no_terminal.out" 2>&1; then
  if ink_rows "$png" >"$work/no_terminal.rows"; then
    expect_row no_terminal "$work/no_terminal.rows" 1 "$LINE1"
    expect_row no_terminal "$work/no_terminal.rows" 9 "$(ink_of "Start with Boxel /p to see palette.")"
    expect_row no_terminal "$work/no_terminal.rows" 24 "$PROMPT"
  else
    fail "no_terminal: screenshot unreadable"
  fi
else
  fail "no_terminal: boxel failed: $(cat "$work/no_terminal.out")"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: the title starts on the terminal cursor's row"
