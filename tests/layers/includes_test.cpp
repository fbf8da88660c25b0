// The layering of the library's sources: every include in src/ names a
// folder that src/README.md allows the including folder to include, so the
// folders depend on one another without cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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

std::vector<Rule> readme_rules() {
  std::ifstream in(kSources / "README.md");
  const std::regex row(R"(^\| `([a-z_]+)/` \|.*\| ([^|]*) \|$)");
  const std::regex named("`([a-z_]+)/`");
  std::vector<Rule> rules;
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    Rule rule{m[1], {}};
    const std::string allowed = m[2];
    if (allowed.find("all of the above") != std::string::npos) {
      for (const Rule& earlier : rules) rule.may_include.insert(earlier.folder);
    } else {
      for (std::sregex_iterator it(allowed.begin(), allowed.end(), named), end; it != end; ++it)
        rule.may_include.insert((*it)[1]);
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
  const std::regex include(R"(^\s*#\s*include\s*"([^"]*)\")");
  std::vector<Include> out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    const std::string path = m[1];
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
      const bool allowed = inc.folder == folder || inc.folder == kPublic ||
                           rule.may_include.count(inc.folder) != 0;
      EXPECT_TRUE(allowed) << "src/" << inc.file << ":" << inc.line << " includes "
                           << (inc.folder.empty() ? "a file without its folder" : inc.folder + "/")
                           << ", which " << folder << "/ may not include";
    }
  }
  EXPECT_GT(sources, 0);
}

}  // namespace
