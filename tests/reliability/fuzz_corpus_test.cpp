// The entry-point fuzz target's corpus, replayed through the same checks
// without libFuzzer: every seed and every input the fuzzer kept or found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/entry_point_check.h"

namespace {

std::vector<std::filesystem::path> corpus(const char* name) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KVPAY_SOURCE_DIR) /
                                                           "fuzz/corpus" / name))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

TEST(FuzzCorpus, EntryPointInputsKeepEveryPromise) {
  const auto files = corpus("entry_point");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kvpay::fuzz::check_entry_point(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()),
              "")
        << path.filename();
  }
}

}  // namespace
