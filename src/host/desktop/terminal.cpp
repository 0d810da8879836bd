/*
 * Asks the terminal where its cursor stands by writing the cursor position query and reading back
 * its ESC [ row ; column R answer. During the wait, echo and line buffering are off, and signals
 * that would end or stop the program are held until the old mode is back. parseCursorReport picks
 * the first well-formed report out of any typed-ahead bytes. textCursorFor and textCursorAtRow
 * clamp a position into the text screen. startTextCursor ties these together for standard input
 * and output, and falls back to a default cursor when no answer comes.
 */
#include "host/desktop/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace boxel {
namespace {

constexpr int kQueryTimeoutMs = 200;

// Reads a decimal number of 1 to 4 digits at bytes[i]; advances i past it.
std::optional<int> readNumber(std::string_view bytes, std::size_t& i) {
  int value = 0;
  std::size_t digits = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    // A fifth digit rejects the number, which also keeps the value at 9999 or below, far from
    // overflowing an int.
    if (++digits > 4) return std::nullopt;
    value = value * 10 + (bytes[i] - '0');
    ++i;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// The report starting at bytes[start], if one is there.
std::optional<TerminalPosition> reportAt(std::string_view bytes, std::size_t start) {
  std::size_t i = start;
  if (i + 1 >= bytes.size() || bytes[i] != '\x1b' || bytes[i + 1] != '[') return std::nullopt;
  i += 2;
  const std::optional<int> row = readNumber(bytes, i);
  if (!row || i >= bytes.size() || bytes[i] != ';') return std::nullopt;
  ++i;
  const std::optional<int> column = readNumber(bytes, i);
  if (!column || i >= bytes.size() || bytes[i] != 'R') return std::nullopt;
  // A zero row or column is not a position, so such a report is refused.
  if (*row < 1 || *column < 1) return std::nullopt;
  return TerminalPosition{*row, *column};
}

long millisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The monotonic clock keeps the deadline unaffected when the wall clock is changed.
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes, or any error other than an interruption, gives up rather than looping
    // forever.
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Sends the question and collects the answer until it is complete or the time is up. The
// terminal is already in the mode that delivers bytes at once, without echo.
std::optional<TerminalPosition> askAndRead(int inFd, int outFd, int timeoutMs) {
  if (!writeAll(outFd, "\x1b[6n")) return std::nullopt;
  char buffer[256];
  std::size_t length = 0;
  // The deadline is fixed once, and each poll waits only for what remains, so several partial
  // reads never stretch the wait past timeoutMs.
  const long deadline = millisecondsNow() + timeoutMs;
  while (length < sizeof buffer) {
    const long remaining = deadline - millisecondsNow();
    if (remaining <= 0) break;
    pollfd ready{inFd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(remaining));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const ssize_t got = read(inFd, buffer + length, sizeof buffer - length);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    // The whole buffer is parsed again after each read, because the report may arrive in pieces or
    // after keys typed ahead.
    if (std::optional<TerminalPosition> position = parseCursorReport({buffer, length})) return position;
  }
  return std::nullopt;
}

void setModeRetrying(int fd, const termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<TerminalPosition> parseCursorReport(std::string_view bytes) {
  // Each ESC is tried as a start. In "ab ESC [x ESC [12;5R" the first ESC fails at 'x' and the
  // second yields row 12, column 5.
  for (std::size_t start = bytes.find('\x1b'); start != std::string_view::npos; start = bytes.find('\x1b', start + 1)) {
    if (std::optional<TerminalPosition> position = reportAt(bytes, start)) return position;
  }
  return std::nullopt;
}

TextCursor textCursorFor(TerminalPosition position, int terminalRows) {
  int row = position.row;
  // Example: on a 50-row terminal a cursor on row 50 becomes row 49, and that row is then clamped
  // to 1..kTextRows-1.
  if (terminalRows > 0 && row >= terminalRows) row = terminalRows - 1;
  TextCursor cursor;
  cursor.row = static_cast<std::uint8_t>(std::clamp(row, 1, kTextRows - 1));
  cursor.column = static_cast<std::uint8_t>(std::clamp(position.column, 1, kTextColumns));
  return cursor;
}

TextCursor textCursorAtRow(int row) {
  TextCursor cursor;
  cursor.row = static_cast<std::uint8_t>(std::clamp(row, 1, kTextRows - 1));
  cursor.column = 1;
  return cursor;
}

std::optional<TerminalPosition> queryCursorPosition(int inFd, int outFd, int timeoutMs) {
  if (isatty(inFd) == 0 || isatty(outFd) == 0) return std::nullopt;
  // A job in the background may not change the terminal's mode (it would be stopped).
  const pid_t foreground = tcgetpgrp(inFd);
  // Only a known foreground group other than ours refuses. A failed tcgetpgrp (-1) lets the query
  // go on.
  if (foreground != -1 && foreground != getpgrp()) return std::nullopt;
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) return std::nullopt;

  // While echo is off no signal may end or suspend the program: they wait until the mode is back.
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous);

  std::optional<TerminalPosition> position;
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // VMIN and VTIME at 0 make read return at once with whatever is there, so all waiting happens in
  // poll.
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  // When the quiet mode cannot be set, the question is never sent.
  if (tcsetattr(inFd, TCSANOW, &quiet) == 0) {
    position = askAndRead(inFd, outFd, timeoutMs);
    setModeRetrying(inFd, saved);
  }

  // Signals that came in while they were held are delivered here, after the saved mode is back.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return position;
}

TextCursor startTextCursor() {
  const std::optional<TerminalPosition> position = queryCursorPosition(STDIN_FILENO, STDOUT_FILENO, kQueryTimeoutMs);
  if (!position) return TextCursor{};
  winsize size{};
  // A failed ioctl gives 0 rows, which textCursorFor treats as unknown and so skips its last-row
  // step.
  const int rows = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
  return textCursorFor(*position, rows);
}

}  // namespace boxel
