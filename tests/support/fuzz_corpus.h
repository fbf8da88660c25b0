// A fuzz target's corpus (fuzz/corpus/NAME) replayed through the target's
// check without libFuzzer: every seed and every input the fuzzer kept or
// found, each of which must keep every promise the check makes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvpay::test {

// check(data, size) gives "" for an input that keeps its promises, and
// otherwise the promise it broke.
template <class Check>
void replay_corpus(const char* name, Check check) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KVPAY_SOURCE_DIR) /
                                                           "fuzz/corpus" / name))
    if (e.is_regular_file()) files.push_back(e.path());
  ASSERT_FALSE(files.empty()) << name;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
        << path.filename();
  }
}

}  // namespace kvpay::test
