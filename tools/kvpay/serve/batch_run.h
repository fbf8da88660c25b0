// Prices a batch read through a channel: the rows of its body framed, read,
// priced and written exactly as `kvpay price` does for a file, on a pool
// of worker threads, the answer in input order.
#pragma once

#include <cstddef>

#include "common/formats.h"
#include "serve/batch_channel.h"
#include "serve/metrics.h"

namespace kvpay::serve {

// Runs on a thread of its own until the batch is answered or the
// connection failed. jobs: worker threads for this batch. The claims
// priced are counted in metrics.
void run_batch(BatchChannel& channel, cli::Format input, cli::Format output, std::size_t jobs,
               Metrics& metrics);

}  // namespace kvpay::serve
