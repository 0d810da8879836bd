#include "host/desktop/terminal.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace boxel {
namespace {

TEST(CursorReport, FindsTheReportAmongOtherBytes) {
  struct Case {
    std::string bytes;
    std::optional<TerminalPosition> expected;
  };
  const std::vector<Case> cases = {
      {"\x1b[7;1R", TerminalPosition{7, 1}},
      {"typed\x1b[25;80R", TerminalPosition{25, 80}},
      {"\x1bOP\x1b[3;4R", TerminalPosition{3, 4}},
      {"\x1b[3;4Rmore", TerminalPosition{3, 4}},
      {"\x1b[7;1", std::nullopt},
      {"\x1b[7R", std::nullopt},
      {"\x1b[;1R", std::nullopt},
      {"\x1b[0;1R", std::nullopt},
      {"\x1b[12345;1R", std::nullopt},
      {"[7;1R", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCursorReport(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(CursorReport, MapsToTheTextGrid) {
  struct Case {
    TerminalPosition position;
    int terminalRows;
    int row, column;
  };
  const Case cases[] = {
      {{7, 1}, 25, 7, 1},                              // the row below the command
      {{25, 1}, 25, 24, 1},                            // on the last row: one row higher
      {{24, 1}, 25, 24, 1},   {{50, 1}, 50, 24, 1},    // a tall terminal: the grid's row 24 at most
      {{30, 12}, 60, 24, 12}, {{10, 100}, 0, 10, 40},  // rows unknown; the column is clamped to the grid
      {{1, 1}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const TextCursor cursor = textCursorFor(c.position, c.terminalRows);
    EXPECT_EQ(cursor.row, c.row) << c.position.row << " of " << c.terminalRows;
    EXPECT_EQ(cursor.column, c.column) << c.position.column;
  }
}

// --start-row N: the text cursor of a start from a text screen whose cursor stood on row N,
// column 1; never below row 24, so row 25 starts on row 24.
TEST(StartRow, RowsOneTo24AsGivenAnd25On24) {
  for (const auto& [given, row] :
       {std::pair{1, 1}, std::pair{2, 2}, std::pair{16, 16}, std::pair{20, 20}, std::pair{24, 24}, std::pair{25, 24}}) {
    const TextCursor cursor = textCursorAtRow(given);
    EXPECT_EQ(cursor.row, row) << given;
    EXPECT_EQ(cursor.column, 1) << given;
  }
}

// A pseudo-terminal whose far end plays the terminal.
class FakeTerminal : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    if (terminal_.joinable()) terminal_.join();
    close(master_);
    close(slave_);
  }
  // Answers the question with `reply`, sent in the given pieces.
  void answerWith(std::vector<std::string> pieces) {
    terminal_ = std::thread([this, pieces] {
      std::string seen;
      while (seen.find("\x1b[6n") == std::string::npos) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 2000) <= 0) return;
        char buffer[64];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return;
        seen.append(buffer, static_cast<std::size_t>(got));
      }
      for (const std::string& piece : pieces) {
        ASSERT_EQ(write(master_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  void expectModeRestored() {
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before_.c_cc[VTIME]);
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::thread terminal_;
};

TEST_F(FakeTerminal, ReadsTheAnswer) {
  answerWith({"\x1b[7;3R"});
  EXPECT_EQ(queryCursorPosition(slave_, slave_, 1000), (TerminalPosition{7, 3}));
  expectModeRestored();
}

TEST_F(FakeTerminal, ReadsAnAnswerInPiecesAfterTypedKeys) {
  answerWith({"ab", "\x1b[12;", "40R"});
  EXPECT_EQ(queryCursorPosition(slave_, slave_, 1000), (TerminalPosition{12, 40}));
  expectModeRestored();
}

TEST_F(FakeTerminal, GivesUpWhenTheTerminalNeverAnswers) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queryCursorPosition(slave_, slave_, 200), std::nullopt);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(150));
  // Far beyond what a loaded machine adds to a 200 ms wait, far below a wait in seconds.
  EXPECT_LT(took, std::chrono::seconds(5));
  expectModeRestored();
}

TEST(TerminalQuery, SkipsWhatIsNotATerminal) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // A long limit, so that a query that waited for it stands out from any slow start.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queryCursorPosition(pipeEnds[0], pipeEnds[1], 20000), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
}  // namespace boxel
