// HACKING.md walks a newcomer through the source by name. Every file it names must be there,
// every function, type and constant it names must be in the source, and its list of what a
// host implements must name every member of Host: a rename or a new member the guide has not
// followed fails here.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/scratch_files.h"

namespace boxel {
namespace {

namespace fs = std::filesystem;

const fs::path kTop = BOXEL_SOURCE_DIR;

// Every backticked word of `text` that `pattern` matches whole.
std::set<std::string> quoted(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  const std::regex backticked("`([^`\n]+)`");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), backticked); it != std::sregex_iterator(); ++it) {
    const std::string word = (*it)[1];
    if (std::regex_match(word, pattern)) found.insert(word);
  }
  return found;
}

// The text of `document` from the heading `heading` up to the next heading of its level.
std::string section(const std::string& document, const std::string& heading) {
  const std::size_t start = document.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = document.find("\n## ", start + heading.size() + 2);
  return document.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every source and header file under src/, one after another.
std::string allSources() {
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(kTop / "src")) {
    const fs::path& path = entry.path();
    if (entry.is_regular_file() && (path.extension() == ".h" || path.extension() == ".cpp"))
      text += test::readWhole(path);
  }
  return text;
}

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whether `word` (letters, digits and underscores) stands in `text` as a whole word, with no
// letter, digit or underscore right before or after it. A search of the text for each name
// with a regular expression took seconds in a sanitizer build.
bool containsWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !isWordCharacter(text[at - 1])) && (end == text.size() || !isWordCharacter(text[end]))) return true;
  }
  return false;
}

TEST(DeveloperGuide, EveryFileItNamesIsThere) {
  const std::string guide = test::sourceFile("HACKING.md");
  ASSERT_FALSE(guide.empty());
  // Paths from the top (src/..., test/...) or, in the walks, from src/ (host/..., app/...); a
  // name ending in .* stands for its header and its source, at least one of which is there.
  const std::set<std::string> paths = quoted(guide, std::regex(R"([a-z0-9_]+(/[a-z0-9_.-]+)+\.(cpp|h|sh|bash|md|\*))"));
  ASSERT_FALSE(paths.empty());
  const std::set<std::string> fromTop = {"src", "test", "scripts", "bench", "fuzz", "docs", "data"};
  for (const std::string& path : paths) {
    const std::string first = path.substr(0, path.find('/'));
    const fs::path full = fromTop.count(first) != 0 ? kTop / path : kTop / "src" / path;
    if (path.ends_with(".*")) {
      const std::string stem = full.string().substr(0, full.string().size() - 2);
      EXPECT_TRUE(fs::is_regular_file(stem + ".h") || fs::is_regular_file(stem + ".cpp")) << path;
    } else {
      EXPECT_TRUE(fs::is_regular_file(full)) << path;
    }
  }
}

TEST(DeveloperGuide, EveryNameItGivesIsInTheSource) {
  const std::string guide = test::sourceFile("HACKING.md");
  // Code names: a call (`pollKey()`), a member (`RealPace::followedNow`), or a word in mixed
  // case (`changedRect`, `RunEnded`, `kLongestPacedLag`).
  const std::set<std::string> names = quoted(guide, std::regex(R"([A-Za-z_]\w*(::\w+)*(\(\))?)"));
  const std::string sources = allSources();
  int checked = 0;
  for (std::string name : names) {
    if (name.ends_with("()"))
      name.resize(name.size() - 2);
    else if (name.find("::") == std::string::npos && !std::regex_search(name, std::regex("[a-z][A-Z]|^[A-Z][a-z]")))
      continue;  // a plain word (a label, an option's value), not a name in the code
    ++checked;
    const std::string last = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
    EXPECT_TRUE(containsWord(sources, last)) << name;
  }
  EXPECT_GT(checked, 0);
}

TEST(DeveloperGuide, AddingAHostNamesEveryMemberOfHost) {
  const std::string adding = section(test::sourceFile("HACKING.md"), "## Adding a host");
  ASSERT_FALSE(adding.empty());
  const std::string host = test::sourceFile("src/app/host.h");
  const std::regex member(R"(virtual\s+[^;{]*?\b(\w+)\s*\()");
  int members = 0;
  for (auto it = std::sregex_iterator(host.begin(), host.end(), member); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    if (name == "Host") continue;  // the destructor
    ++members;
    EXPECT_NE(adding.find("`" + name + "()`"), std::string::npos) << name;
  }
  EXPECT_GT(members, 0);
}

}  // namespace
}  // namespace boxel
