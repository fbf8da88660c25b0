// Prices a batch read through a channel: the rows of its body framed, read,
// priced and written exactly as `kvpay price` does for a file, its blocks
// priced on the service's shared workers, the answer in input order.
#pragma once

#include <cstddef>

#include "common/compression.h"
#include "common/formats.h"
#include "serve/batch_channel.h"
#include "serve/metrics.h"
#include "serve/task_threads.h"

namespace kvpay::serve {

// Runs on the calling thread (one of the batches' own) until the batch is
// answered or the connection failed; at most a few blocks for each worker
// are priced or waiting at once. The claims priced are counted in metrics.
// body: the compression of the body, none when it is sent as it is;
// answer: the compression the answer is sent in, none for as it is.
void run_batch(BatchChannel& channel, cli::Format input, cli::Format output, cli::Compression body,
               cli::Compression answer, TaskThreads& workers, Metrics& metrics);

}  // namespace kvpay::serve
