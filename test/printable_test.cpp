// User text inside one-line messages: shown as typed, with what would break the line or
// command the terminal escaped.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/printable.h"

namespace boxel {
namespace {

TEST(Printable, TextIsShownAsTypedWithControlsAndBrokenBytesEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"plain a.png", "plain a.png"},
      {"\xc3\xa4", "\xc3\xa4"},                  // U+00E4, two bytes
      {"\xe2\x82\xac", "\xe2\x82\xac"},          // U+20AC, three bytes
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // U+1F600, four bytes
      {"a\nb", "a\\x0ab"},
      {"\x1b[31m", "\\x1b[31m"},
      {std::string("\0", 1), "\\x00"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b", "\\xc2\\x9b"},                    // U+009B, a C1 control (CSI)
      {"\xc3", "\\xc3"},                             // cut short
      {"\xa4", "\\xa4"},                             // a continuation byte alone
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xe2\x82", "\\xe2\\x82"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(printable(text), shown);
  }
}

TEST(Printable, QuotedTextIsCutAfterWholeCharacters) {
  EXPECT_EQ(quotedPrintable("abc"), "'abc'");
  EXPECT_EQ(quotedPrintable(""), "''");
  EXPECT_EQ(quotedPrintable("abcdef", 3), "'abc'...");
  EXPECT_EQ(quotedPrintable("abc", 3), "'abc'");
  EXPECT_EQ(quotedPrintable("\xc3\xa4\xc3\xa4\xc3\xa4", 2), "'\xc3\xa4\xc3\xa4'...");
  EXPECT_EQ(quotedPrintable("\n\n\n", 2), "'\\x0a\\x0a'...");
}

}  // namespace
}  // namespace boxel
