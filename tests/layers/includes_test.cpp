// The layering of the library's sources: every include in src/ names a
// folder that src/README.md allows the including folder to include, so the
// folders depend on one another without cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(KVPAY_SOURCE_DIR) / "src";

// The public headers (include/kvpay/), which every folder may include.
constexpr const char* kPublic = "kvpay";

// A folder and the folders it may include, as src/README.md's table gives
// them: `folder/` in the first column; the folders named in the last, or
// every folder before it for "all of the above".
struct Rule {
  std::string folder;
  std::set<std::string> may_include;
};

// The folders written as `name/` in text.
std::set<std::string> folders_named(const std::string& text) {
  std::set<std::string> out;
  for (std::size_t open = text.find('`'); open != std::string::npos;
       open = text.find('`', open + 1)) {
    const std::size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    if (name.size() > 1 && name.back() == '/') out.insert(name.substr(0, name.size() - 1));
    open = close;
  }
  return out;
}

std::vector<Rule> readme_rules() {
  std::ifstream in(kSources / "README.md");
  std::vector<Rule> rules;
  std::string line;
  while (std::getline(in, line)) {
    // | `folder/` | job | may include |
    if (line.rfind("| `", 0) != 0 || line.size() < 2 || line.substr(line.size() - 2) != " |")
      continue;
    const std::size_t folder_end = line.find("/` |");
    const std::size_t last = line.rfind(" | ", line.size() - 3);
    if (folder_end == std::string::npos || last == std::string::npos) continue;
    Rule rule{line.substr(3, folder_end - 3), {}};
    const std::string allowed = line.substr(last + 3, line.size() - 2 - (last + 3));
    if (allowed.find("all of the above") != std::string::npos) {
      for (const Rule& earlier : rules) rule.may_include.insert(earlier.folder);
    } else {
      rule.may_include = folders_named(allowed);
    }
    rules.push_back(rule);
  }
  return rules;
}

// The folder each quoted include of a source names, with the line it is on.
struct Include {
  std::string file, folder;
  int line;
};

std::vector<Include> includes_in(const fs::path& file) {
  std::ifstream in(file);
  std::vector<Include> out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // #include "path", with any blanks around the '#'.
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    const std::size_t open = line.find_first_not_of(" \t", at + 7);
    if (open == std::string::npos || line[open] != '"') continue;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    const std::string path = line.substr(open + 1, close - open - 1);
    const std::size_t slash = path.find('/');
    out.push_back({fs::relative(file, kSources).string(),
                   slash == std::string::npos ? "" : path.substr(0, slash), n});
  }
  return out;
}

TEST(Layers, EachFolderIncludesOnlyTheFoldersBeforeIt) {
  const std::vector<Rule> rules = readme_rules();
  ASSERT_FALSE(rules.empty()) << "no table of folders in src/README.md";
  std::map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < rules.size(); ++i) place[rules[i].folder] = i;
  // A folder may include only folders listed before it, so there is no cycle.
  for (std::size_t i = 0; i < rules.size(); ++i)
    for (const std::string& f : rules[i].may_include)
      EXPECT_TRUE(place.count(f) && place[f] < i)
          << rules[i].folder << "/ may include " << f << "/, which is not listed before it";

  int sources = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSources)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++sources;
    const std::string folder = fs::relative(entry.path(), kSources).begin()->string();
    ASSERT_TRUE(place.count(folder)) << folder << "/ is not in the table of src/README.md";
    const Rule& rule = rules[place[folder]];
    for (const Include& inc : includes_in(entry.path())) {
      const bool allowed =
          inc.folder == folder || inc.folder == kPublic || rule.may_include.count(inc.folder) != 0;
      EXPECT_TRUE(allowed) << "src/" << inc.file << ":" << inc.line << " includes "
                           << (inc.folder.empty() ? "a file without its folder" : inc.folder + "/")
                           << ", which " << folder << "/ may not include";
    }
  }
  EXPECT_GT(sources, 0);
}

}  // namespace
