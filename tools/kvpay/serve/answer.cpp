/*
 * Builds the JSON body of an error, with message and field both escaped, and leaves field out when
 * it is empty.
 */
#include "serve/answer.h"

#include "common/json.h"

namespace kvpay::serve {

Answer error_answer(unsigned status, std::string_view message, std::string_view field) {
  Answer a;
  a.status = status;
  a.body = "{\"error\": ";
  cli::append_json_string(a.body, message);
  if (!field.empty()) {
    a.body += ", \"field\": ";
    cli::append_json_string(a.body, field);
  }
  a.body += "}\n";
  return a;
}

}  // namespace kvpay::serve
