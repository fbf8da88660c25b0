// The serve_request fuzz target's corpus, replayed through the same checks
// without libFuzzer: every seed and every input the fuzzer kept or found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "serve_request_check.h"

namespace {

TEST(ServeRequestCorpus, EveryInputGetsAWellFormedAnswer) {
  const std::filesystem::path folder =
      std::filesystem::path(KVPAY_SOURCE_DIR) / "fuzz/corpus/serve_request";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kvpay::fuzz::check_serve_request(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               bytes.size()),
              "")
        << path.filename();
  }
}

}  // namespace
