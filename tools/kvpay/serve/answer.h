// A complete answer to one request, before it is sent: status, content type
// and body, as the request handling decides them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvpay::serve {

inline constexpr std::string_view kJson = "application/json";

struct Answer {
  unsigned status = 200;
  std::string content_type{kJson};
  std::string body;
  std::string allow;            // for 405: the methods the path takes
  std::string accept_encoding;  // for 415 of an encoded body: the codings taken
  bool bearer = false;          // for 401: the answer asks for a bearer token
  // The ReturnCode of each claim priced: one for a claim, one for each
  // point of a sweep; the rows the answer counts.
  std::vector<std::string> claim_codes;
  bool page = false;  // a file of the web page, which carries its own policy
};

// {"error": message} or {"error": message, "field": field}, with status;
// {"id": id, ...} first when the claim refused has an id.
Answer error_answer(unsigned status, std::string_view message, std::string_view field = {},
                    const std::string* id = nullptr);

}  // namespace kvpay::serve
