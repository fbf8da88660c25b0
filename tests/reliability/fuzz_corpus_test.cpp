// The entry-point fuzz target's corpus, replayed through the same checks
// without libFuzzer: every seed and every input the fuzzer kept or found.
#include <gtest/gtest.h>

#include "../fuzz/entry_point_check.h"
#include "fuzz_corpus.h"

namespace {

TEST(FuzzCorpus, EntryPointInputsKeepEveryPromise) {
  kvpay::test::replay_corpus("entry_point", kvpay::fuzz::check_entry_point);
}

}  // namespace
