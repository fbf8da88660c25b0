// The twins fuzz target's corpus, replayed through the same checks without
// libFuzzer: every seed and every input the fuzzer kept or found, on which
// each fast path must give what its slow twin gives.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "twins_check.h"

namespace {

TEST(TwinsCorpus, FastPathsGiveWhatTheirTwinsGive) {
  kvpay::test::replay_corpus("twins", kvpay::fuzz::check_twins);
}

}  // namespace
