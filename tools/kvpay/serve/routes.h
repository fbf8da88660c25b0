// What to do with a request, decided from its head alone: answer at once
// (the descriptions, the page, every error that the head shows), read one
// claim and answer it, or stream a batch.
#pragma once

#include <optional>
#include <string_view>

#include "common/compression.h"
#include "common/formats.h"
#include "serve/answer.h"

namespace kvpay::serve {

enum class Action {
  answer,   // Plan::answer is the whole answer
  price,    // one claim in a JSON body, priced
  explain,  // one claim in a JSON body, explained
  sweep,    // one claim in a JSON body, priced at every value of a column
  batch,    // rows of Plan::input, priced into rows of Plan::output
};

struct Head {
  std::string_view method;  // as sent, e.g. "GET"
  std::string_view target;  // path and query
  std::string_view content_type;
  std::string_view accept;
  std::string_view content_encoding;  // every Content-Encoding field, joined by commas
};

struct Plan {
  Action action = Action::answer;
  Answer answer;
  cli::Format input = cli::Format::csv;
  cli::Format output = cli::Format::csv;
  cli::Compression body = cli::Compression::none;  // a batch's body, compressed so
  // A batch's answer, sent so: set by answer_coding() for batches alone,
  // so that no other request pays for reading Accept-Encoding.
  cli::Compression answer_coding = cli::Compression::none;
};

Plan plan_request(const Head& head);

// The answer to a request whose body cannot be read for its transfer
// codings (every Transfer-Encoding field, joined by commas): 400 when they
// do not end with chunked, so that the body's end is unknown; 501 for a
// coding besides chunked. None when they are in order, or absent.
std::optional<Answer> transfer_refusal(std::string_view codings, bool present);

// The path of a request target: up to '?' or '#'.
std::string_view path_of(std::string_view target);

// The media type of a Content-Type or Accept entry, lower case, without
// parameters or white space: "Text/CSV; charset=utf-8" gives "text/csv".
std::string media_type(std::string_view value);

// The content coding of a body, from its Content-Encoding value: none for
// no value or "identity"; gzip or zstd, which a batch's body may have;
// else not readable: a coding besides those (kind none), or a second one
// (kind the first's, name the second).
struct BodyCoding {
  cli::Compression kind = cli::Compression::none;
  std::string_view name;  // the coding besides identity, as sent
  bool readable = true;
};
BodyCoding body_coding(std::string_view value);

// The content coding a batch's answer is sent in, from the request's
// Accept-Encoding value (q values weighed as for Accept): gzip or zstd,
// the heavier above 0, of two equally heavy the one named first (by name
// rather than "*"); none (identity) when neither is acceptable or
// identity is named heavier than both.
cli::Compression answer_coding(std::string_view accept_encoding);

// The content type of a batch answer in this format.
std::string_view batch_content_type(cli::Format format);

}  // namespace kvpay::serve
