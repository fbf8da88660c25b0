// The serve_request fuzz target's corpus, replayed through the same checks
// without libFuzzer: every seed and every input the fuzzer kept or found.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "serve_request_check.h"

namespace {

TEST(ServeRequestCorpus, EveryInputGetsAWellFormedAnswer) {
  kvpay::test::replay_corpus("serve_request", kvpay::fuzz::check_serve_request);
}

}  // namespace
