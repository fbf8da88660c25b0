/*
 * Counts requests, durations, claims and body bytes in atomics, and renders them as Prometheus
 * text when asked. The count_ methods turn a path, a status, a duration or a return code into an
 * array index and add there; text() walks the same arrays and turns each index back into its
 * label, so the two sides must agree on every mapping. Nothing locks them together: a scrape
 * during traffic may see a request in one counter and not yet in another.
 */
#include "serve/metrics.h"

namespace kvpay::serve {
namespace {

// Enough because each counter stands alone: the add itself is atomic, and no reader infers from
// one counter that other data is ready.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Stops before the last entry, which is the fallback, so only an exact match counts apart:
// "/v1/price/" lands in "other". A client's own path therefore never becomes a label, which bounds
// the number of series.
std::size_t route_of(std::string_view path) {
  for (std::size_t i = 0; i + 1 < Metrics::kRoutes.size(); ++i)
    if (Metrics::kRoutes[i] == path) return i;
  return Metrics::kRoutes.size() - 1;
}

// Microseconds as seconds, exactly: 1500 is "0.0015".
std::string seconds(std::uint64_t micros) {
  std::string text = std::to_string(micros / 1000000);
  std::string fraction = std::to_string(micros % 1000000);
  // The padding keeps the fraction's place value: 250 becomes "000250", then "00025" once the end
  // zeros go, giving "0.00025". A whole second loses its fraction altogether: 30000000 is "30".
  fraction.insert(0, 6 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += '.' + fraction;
  return text;
}

void head(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

// Labels are written as given, without escaping, so callers must pass finished name="value" pairs.
void sample(std::string& out, std::string_view name, std::string_view labels, std::uint64_t value) {
  out += name;
  if (!labels.empty()) {
    out += '{';
    out += labels;
    out += '}';
  }
  out += ' ' + std::to_string(value) + '\n';
}

}  // namespace

void Metrics::count_request(std::string_view path, unsigned status,
                            std::chrono::steady_clock::duration took, std::size_t bytes_in,
                            std::size_t bytes_out) {
  // 404 goes to slot 304; 0 or anything outside 100 to 599 goes to the last slot, 500, which
  // text() shows as "none".
  const std::size_t slot = status >= 100 && status < 600 ? status - 100 : kStatuses - 1;
  requests_[route_of(path)][slot].fetch_add(1, kRelaxed);
  const auto micros = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(took).count());
  // Bounds are inclusive, as Prometheus's le means: 100 microseconds falls in the first bucket,
  // 101 in the second, and more than 30 seconds in the extra last one.
  std::size_t bucket = 0;
  while (bucket < kBucketMicros.size() && micros > kBucketMicros[bucket]) ++bucket;
  buckets_[bucket].fetch_add(1, kRelaxed);
  duration_micros_.fetch_add(micros, kRelaxed);
  if (bytes_in != 0) bytes_in_.fetch_add(bytes_in, kRelaxed);
  bytes_out_.fetch_add(bytes_out, kRelaxed);
}

void Metrics::count_claim(std::string_view return_code) {
  const int code = cli::code_index(return_code);
  (code < 0 ? claims_other_ : claims_[static_cast<std::size_t>(code)]).fetch_add(1, kRelaxed);
}

void Metrics::count_claims(const cli::Tally& tally) {
  for (std::size_t code = 0; code < cli::kTwoDigitCodes; ++code)
    if (tally.by_code[code] != 0) claims_[code].fetch_add(tally.by_code[code], kRelaxed);
  if (tally.other_codes != 0) claims_other_.fetch_add(tally.other_codes, kRelaxed);
  if (tally.errors != 0) claims_unread_.fetch_add(tally.errors, kRelaxed);
}

std::string Metrics::text(std::size_t batches_running) const {
  std::string out;
  head(out, "kvpay_http_requests_total", "counter", "Requests answered, by route and status.");
  for (std::size_t route = 0; route < kRoutes.size(); ++route)
    for (std::size_t slot = 0; slot < kStatuses; ++slot)
      if (const std::uint64_t n = requests_[route][slot].load(kRelaxed)) {
        const std::string status = slot + 1 == kStatuses ? "none" : std::to_string(slot + 100);
        sample(out, "kvpay_http_requests_total",
               "route=\"" + std::string(kRoutes[route]) + "\",status=\"" + status + "\"", n);
      }

  head(out, "kvpay_http_request_duration_seconds", "histogram",
       "Time from a request's head to the end of its answer.");
  // Each bucket holds only its own requests, while the format wants running totals: 2 and then 3
  // requests are shown as 2 and 5. The final total also serves as the count, so it always equals
  // the +Inf bucket.
  std::uint64_t below = 0;
  for (std::size_t b = 0; b <= kBucketMicros.size(); ++b) {
    below += buckets_[b].load(kRelaxed);
    const std::string bound = b < kBucketMicros.size() ? seconds(kBucketMicros[b]) : "+Inf";
    sample(out, "kvpay_http_request_duration_seconds_bucket", "le=\"" + bound + "\"", below);
  }
  // Written by hand because sample() takes whole numbers only.
  out +=
      "kvpay_http_request_duration_seconds_sum " + seconds(duration_micros_.load(kRelaxed)) + '\n';
  sample(out, "kvpay_http_request_duration_seconds_count", {}, below);

  head(out, "kvpay_claims_total", "counter",
       "Claims answered, by return code (a sweep: each point; unread: rows of a batch that could "
       "not "
       "be read).");
  for (std::size_t code = 0; code < cli::kTwoDigitCodes; ++code)
    if (const std::uint64_t n = claims_[code].load(kRelaxed)) {
      // The index is the code's number, so both digits are spelled out: 7 gives "07".
      const char digits[] = {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10),
                             '\0'};
      sample(out, "kvpay_claims_total", "code=\"" + std::string(digits) + "\"", n);
    }
  if (const std::uint64_t n = claims_other_.load(kRelaxed))
    sample(out, "kvpay_claims_total", "code=\"other\"", n);
  if (const std::uint64_t n = claims_unread_.load(kRelaxed))
    sample(out, "kvpay_claims_total", "code=\"unread\"", n);

  head(out, "kvpay_batches_running", "gauge", "Batches being priced or answered now.");
  sample(out, "kvpay_batches_running", {}, batches_running);
  head(out, "kvpay_batch_spool_bytes", "gauge",
       "Bytes of batch answers waiting in spool files for their clients to read them.");
  sample(out, "kvpay_batch_spool_bytes", {}, spooled_.load(kRelaxed));
  head(out, "kvpay_http_request_body_bytes_total", "counter", "Body bytes of requests received.");
  sample(out, "kvpay_http_request_body_bytes_total", {}, bytes_in_.load(kRelaxed));
  head(out, "kvpay_http_response_body_bytes_total", "counter", "Body bytes of answers sent.");
  sample(out, "kvpay_http_response_body_bytes_total", {}, bytes_out_.load(kRelaxed));
  return out;
}

}  // namespace kvpay::serve
