// The output of batches priced in any order lands in the file in the order
// of the jobs, each batch whose place is known when it is priced written by
// its own worker; other sinks are written in order only.
#include "pipeline/batch_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "framed_rows.h"
#include "pipeline/ordered_pool.h"

namespace kvpay::cli {
namespace {

using test::TempFile;

const std::string kHeader = "id,figure\n";

// The output of job n: empty for every seventh, as a notice's is; the
// others of sizes from 1 byte to some kilobytes, each byte telling its job.
std::string batch_text(std::size_t n) {
  if (n % 7 == 3) return {};
  return std::string(1 + (n * 7919) % 5000, static_cast<char>('a' + n % 26)) + "\n";
}

std::string expected_file(std::size_t jobs) {
  std::string all = kHeader;
  for (std::size_t n = 0; n < jobs; ++n) all += batch_text(n);
  return all;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<OutputSink> open_sink(const std::string& path) {
  std::string error;
  std::unique_ptr<OutputSink> sink = OutputSink::open(path, error);
  EXPECT_TRUE(sink) << error;
  return sink;
}

// The order in which jobs are priced, chosen by the test: each decides
// which batches find their place known.
TEST(BatchOutput, WritesEveryBatchAtItsPlaceWhateverTheOrderOfPricing) {
  constexpr std::size_t kJobs = 400;
  std::vector<std::size_t> in_order(kJobs);
  std::iota(in_order.begin(), in_order.end(), 0);
  std::vector<std::size_t> pairs_swapped = in_order;
  for (std::size_t n = 0; n + 1 < kJobs; n += 2) std::swap(pairs_swapped[n], pairs_swapped[n + 1]);
  std::vector<std::size_t> shuffled = in_order;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  const struct {
    const char* name;
    std::vector<std::size_t> order;
  } cases[] = {{"in order", in_order},
               {"reversed", {in_order.rbegin(), in_order.rend()}},
               {"pairs swapped", pairs_swapped},
               {"shuffled", shuffled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file("");
    std::unique_ptr<OutputSink> sink = open_sink(file.path());
    ASSERT_TRUE(sink->positional());
    ASSERT_TRUE(sink->write(kHeader));
    BatchOutput output(*sink);
    std::vector<PriceResult> results(kJobs);
    std::vector<bool> priced(kJobs, false);
    for (std::size_t n : c.order) {
      results[n].output = batch_text(n);
      output.priced(n, results[n]);
      // Written by its worker exactly when every batch before it is priced.
      const bool all_before =
          std::all_of(priced.begin(), priced.begin() + n, [](bool b) { return b; });
      EXPECT_EQ(results[n].written.has_value(), all_before) << n;
      if (results[n].written) {
        EXPECT_EQ(*results[n].written, results[n].output.size()) << n;
      }
      priced[n] = true;
    }
    for (std::size_t n = 0; n < kJobs; ++n) ASSERT_TRUE(output.deliver(results[n])) << n;
    ASSERT_TRUE(sink->close()) << sink->error();
    EXPECT_EQ(file_text(file.path()), expected_file(kJobs));
  }
}

// Through the pool, as a run prices: the same bytes at any thread count.
TEST(BatchOutput, GivesTheSameFileAtAnyThreadCount) {
  struct Job {
    std::size_t sequence = 0;
  };
  constexpr std::size_t kJobs = 3000;
  for (std::size_t threads : {1, 4, 15}) {
    SCOPED_TRACE(threads);
    TempFile file("");
    std::unique_ptr<OutputSink> sink = open_sink(file.path());
    ASSERT_TRUE(sink->write(kHeader));
    BatchOutput output(*sink);
    bool delivered_all = true;
    {
      OrderedPool<Job, PriceResult> pool(
          threads,
          [&](std::size_t, Job& job, PriceResult& result) {
            result.output = batch_text(job.sequence);
            output.priced(job.sequence, result);
          },
          [&](PriceResult& result) { return delivered_all = output.deliver(result); });
      for (std::size_t n = 0; n < kJobs; ++n) ASSERT_TRUE(pool.submit(Job{}));
      pool.finish();
    }
    EXPECT_TRUE(delivered_all);
    ASSERT_TRUE(sink->close()) << sink->error();
    EXPECT_EQ(file_text(file.path()), expected_file(kJobs));
  }
}

// Only a regular file opened by its name and written as given takes
// writes at an offset; standard output, devices and compressed output are
// written in order.
TEST(BatchOutput, OnlyAPlainRegularFileIsWrittenAtOffsets) {
  TempFile plain("");
  TempFile compressed("");
  const std::string gz = compressed.path() + ".gz";
  const struct {
    std::string path;
    bool positional;
  } cases[] = {{plain.path(), true}, {gz, false}, {"-", false}, {"/dev/null", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<OutputSink> sink = open_sink(c.path);
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->positional(), c.positional);
    BatchOutput output(*sink);
    PriceResult result;
    result.output = "a row\n";
    output.priced(0, result);
    EXPECT_EQ(result.written.has_value(), c.positional);
  }
  std::remove(gz.c_str());
}

}  // namespace
}  // namespace kvpay::cli
