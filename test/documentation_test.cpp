// The texts a user reads about Boxel say the same things: --help and the manual page name the
// same options, the README only options they name; --help, the README and the manual the same
// keys and exit statuses, as does the outputs page; the manual's FILES names every file Boxel
// reads or writes, and the package page every installed file the manual names; the manual's
// date and version are the title screen's year and version, and the newest release's of the
// AppStream metadata; the recordings page's GIF example makes the frames it says. The README
// stays a front door, and every page it or the docs link to is there.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/title_texts.h"
#include "app/usage_text.h"
#include "support/binary_run.h"
#include "support/scratch_files.h"

namespace boxel {
namespace {

using Names = std::set<std::string>;

std::string sourceFile(const std::string& path) {
  EXPECT_TRUE(std::filesystem::is_regular_file(std::string(BOXEL_SOURCE_DIR) + "/" + path)) << path;
  return test::sourceFile(path);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every match of the first group of `pattern` in `text`.
Names allOf(const std::string& text, const std::string& pattern) {
  Names found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

// ---------------------------------------------------------------------------------------------
// The manual page, read as text: roff's "\-" is a dash.

std::vector<std::string> manLines() {
  std::string text = sourceFile("data/boxel.6");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return linesOf(text);
}

// The lines of section `name` (from ".SH NAME" to the next ".SH").
std::vector<std::string> manSection(const std::string& name) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : manLines()) {
    if (line.starts_with(".SH ")) {
      inside = line == ".SH " + name;
      continue;
    }
    if (inside) section.push_back(line);
  }
  EXPECT_FALSE(section.empty()) << name;
  return section;
}

// The heads of a section's tagged paragraphs: the line after each ".TP", its font macro left out.
std::vector<std::string> manTags(const std::string& name) {
  const std::vector<std::string> section = manSection(name);
  std::vector<std::string> tags;
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i] != ".TP") continue;
    std::string tag = section[i + 1];
    if (tag.starts_with(".")) tag = tag.substr(std::min(tag.find(' '), tag.size()) + 1);
    tags.push_back(tag);
  }
  return tags;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---------------------------------------------------------------------------------------------
// The README, by its tables and sections, and the pages of docs/.

std::string readme() { return sourceFile("README.md"); }
std::string docsPage(const std::string& name) { return sourceFile("docs/" + name); }

// The first cells of the table rows of the README section headed `heading`.
std::vector<std::string> readmeFirstCells(const std::string& heading) {
  std::vector<std::string> cells;
  bool inside = false;
  for (const std::string& line : linesOf(readme())) {
    if (line.starts_with("## ")) inside = line == "## " + heading;
    if (!inside || !line.starts_with("| ") || line.starts_with("|---")) continue;
    cells.push_back(line.substr(2, line.find(" |", 1) - 2));
  }
  EXPECT_FALSE(cells.empty()) << heading;
  return cells;
}

// ---------------------------------------------------------------------------------------------
// --help

// The option lines of --help begin with two blanks and the option.
Names helpOptions() {
  Names options;
  for (const std::string& line : linesOf(usageText())) {
    if (line.starts_with("  -")) options.merge(allOf(line.substr(0, line.find("  ", 2)), R"((--?[a-z][a-z-]*))"));
  }
  return options;
}

// The key lines after "Keys while drawing:", up to the first line that is none.
Names helpKeys() {
  Names keys;
  const std::vector<std::string> lines = linesOf(usageText());
  auto line = std::find(lines.begin(), lines.end(), "Keys while drawing:");
  EXPECT_NE(line, lines.end());
  for (++line; line != lines.end() && line->starts_with("  "); ++line)
    keys.insert(line->substr(2, line->find(' ', 2) - 2));
  return keys;
}

// The exit statuses a text gives after "Exit status": "0 after ..., 1 when ..., 2 for ...".
Names exitStatuses(const std::string& text) {
  const std::size_t from = text.find("Exit status:");
  EXPECT_NE(from, std::string::npos);
  const std::string paragraph = text.substr(from, text.find("\n\n", from) - from);
  return allOf(paragraph, R"(\b([0-9]+) (?:after|when|for)\b)");
}

// ---------------------------------------------------------------------------------------------

TEST(Documentation, TheManualsDateAndVersionAreTheTitlesYearAndVersion) {
  const std::vector<std::string> lines = manLines();
  ASSERT_FALSE(lines.empty());
  std::smatch head;
  ASSERT_TRUE(std::regex_match(lines[0], head,
                               std::regex(R"re(\.TH BOXEL 6 "(([0-9]{4})-[0-9]{2}-[0-9]{2})" "boxel ([^"]*)" .*)re")))
      << lines[0];
  const std::string date = head[1], year = head[2], version = head[3];
  EXPECT_EQ(version, BOXEL_VERSION);

  // The title screen's rights line carries the year, its build line the version.
  const Names titleYears = allOf(std::string(title::kNotice[3]), R"(\b([0-9]{4})\b)");
  EXPECT_EQ(titleYears, Names{year}) << title::kNotice[3];
  EXPECT_NE(title::kNotice[4].find(BOXEL_VERSION), std::string_view::npos);

  // The newest release the software centres are told of is this version, of that date.
  const std::string metainfo = sourceFile("data/io.github.boxel.Boxel.metainfo.xml");
  std::smatch release;
  ASSERT_TRUE(std::regex_search(metainfo, release, std::regex(R"re(<release version="([^"]*)" date="([^"]*)")re")));
  EXPECT_EQ(release[1], BOXEL_VERSION);
  EXPECT_EQ(release[2], date);
}

// The manual describes every option; the README's table, the options used most, names none that
// --help does not know.
TEST(Documentation, HelpAndManualNameTheSameOptionsAndTheReadmeNoOther) {
  const Names help = helpOptions();
  Names readmeOptions;
  for (const std::string& cell : readmeFirstCells("Options")) readmeOptions.merge(allOf(cell, R"(`(--?[a-z][a-z-]*))"));
  Names man;
  for (const std::string& tag : manTags("OPTIONS")) man.merge(allOf(tag, R"((--?[a-z][a-z-]*))"));
  EXPECT_TRUE(help.contains("--window") && help.contains("-h")) << "the option lines of --help were not found";
  EXPECT_EQ(man, help) << "the manual's OPTIONS";
  EXPECT_TRUE(readmeOptions.contains("--window") && readmeOptions.contains("--headless"))
      << "the README's Options table";
  for (const std::string& option : readmeOptions) {
    EXPECT_TRUE(help.contains(option)) << "the README's Options table names " << option << ", which --help does not";
  }
}

TEST(Documentation, HelpReadmeAndManualNameTheSameKeys) {
  const Names help = helpKeys();
  Names readmeKeys;
  for (const std::string& cell : readmeFirstCells("Keys")) {
    if (cell != "key" && cell != "any key") readmeKeys.insert(cell);
  }
  Names man;
  for (const std::string& tag : manTags("KEYS")) {
    if (tag != "any key") man.insert(tag);
  }
  EXPECT_TRUE(help.contains("Alt+Enter")) << "--help lists the window's own key";
  EXPECT_EQ(readmeKeys, help) << "the README's Keys table";
  EXPECT_EQ(man, help) << "the manual's KEYS";
}

TEST(Documentation, HelpReadmeAndManualGiveTheSameExitStatuses) {
  const Names help = exitStatuses(usageText());
  EXPECT_EQ(help, (Names{"0", "1", "2", "5"}));
  EXPECT_EQ(exitStatuses(readme()), help) << "the README";
  EXPECT_EQ(exitStatuses(docsPage("outputs.md")), help) << "docs/outputs.md";
  Names man;
  for (const std::string& tag : manTags("EXIT STATUS")) man.insert(tag);
  EXPECT_EQ(man, help) << "the manual's EXIT STATUS";
}

TEST(Documentation, TheManualsFilesNameEveryFileBoxelReadsOrWritesAndWhatIsInstalled) {
  // The options that name a file, as --help gives them: "--wav FILE", "--keys @FILE".
  const Names fileOptions = allOf(usageText(), R"(\n  (--[a-z][a-z-]*) @?FILE\b)");
  EXPECT_TRUE(fileOptions.contains("--record-keys") && fileOptions.contains("--keys")) << "found in --help";
  const std::vector<std::string> files = manSection("FILES");
  const std::string text = joined(files);
  for (const std::string& option : fileOptions) {
    EXPECT_TRUE(std::regex_search(text, std::regex(option + R"((?![a-z-]))"))) << option << " is missing from FILES";
  }
  // Each installed file the manual names is in the package page's table of the package's files.
  const std::string installed = docsPage("package.md");
  for (const std::string& tag : manTags("FILES")) {
    const std::string name = tag.substr(tag.rfind('/') + 1);
    EXPECT_NE(installed.find("/" + name + "`"), std::string::npos)
        << tag << " is not in docs/package.md's installed files";
  }
}

// The frames of a GIF file, or -1 when it cannot be read.
int gifFrames(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return -1;
  const int frames = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : -1;
  DGifCloseFile(gif, &error);
  return frames;
}

// "2 408": a count as the docs write it, thousands set apart by a blank.
std::string grouped(int count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
    text += digits[i];
  }
  return text;
}

// The recordings page's example of a minute's GIF, run as written, makes as many frames as it
// says, and with --gif-every 4 as many as it says then.
TEST(Documentation, TheGifExampleHasTheFramesItSays) {
  const std::string text = docsPage("recordings.md");
  std::smatch example;
  ASSERT_TRUE(
      std::regex_search(text, example, std::regex(R"(\n    build/boxel (--headless [^\n]*--gif boxel\.gif[^\n]*)\n)")));
  test::ScratchDirectory scratch;
  std::vector<std::string> args;
  std::istringstream words(example[1]);
  for (std::string word; words >> word;) args.push_back(word == "boxel.gif" ? (scratch / "boxel.gif").string() : word);

  ASSERT_EQ(test::runBoxelBinary(args, scratch.path()).status, 0) << example[1];
  const int every = gifFrames((scratch / "boxel.gif").string());
  EXPECT_NE(text.find("That minute is " + grouped(every) + " frames"), std::string::npos) << every << " frames";

  args.insert(args.end(), {"--gif-every", "4"});
  ASSERT_EQ(test::runBoxelBinary(args, scratch.path()).status, 0);
  const int everyFourth = gifFrames((scratch / "boxel.gif").string());
  EXPECT_NE(text.find("`--gif-every 4` keeps every fourth frame of\nthe drawing, " + grouped(everyFourth) + " frames"),
            std::string::npos)
      << everyFourth << " frames";
}

// The README is a front door of at most 200 lines; what it and the docs link to exists (a page
// moved or renamed leaves no dead link behind).
TEST(Documentation, TheReadmeIsShortAndEveryLinkedPageIsThere) {
  EXPECT_LE(linesOf(readme()).size(), 200U) << "README.md: the rest belongs in docs/ or the manual page";
  const std::filesystem::path top(BOXEL_SOURCE_DIR);
  std::vector<std::filesystem::path> texts{top / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(top / "docs")) {
    if (entry.path().extension() == ".md") texts.push_back(entry.path());
  }
  EXPECT_GT(texts.size(), 1U) << "no page in docs/";
  for (const std::filesystem::path& text : texts) {
    const std::string from = std::filesystem::relative(text, top).string();
    for (const std::string& target : allOf(sourceFile(from), R"(\]\(([^)#:]+)(?:#[^)]*)?\))")) {
      EXPECT_TRUE(std::filesystem::exists(text.parent_path() / target)) << from << " links to " << target;
    }
  }
}

}  // namespace
}  // namespace boxel
