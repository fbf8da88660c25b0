/*
 * Builds the JSON body of an error answer in one string, escaping its values through
 * append_json_string.
 */
#include "serve/answer.h"

#include "common/json.h"

namespace kvpay::serve {

Answer error_answer(unsigned status, std::string_view message, std::string_view field,
                    const std::string* id) {
  Answer a;
  a.status = status;
  a.body.push_back('{');
  // An empty id is still written, while an empty field counts as absent.
  if (id != nullptr) {
    a.body += "\"id\": ";
    cli::append_json_string(a.body, *id);
    a.body += ", ";
  }
  a.body += "\"error\": ";
  cli::append_json_string(a.body, message);
  if (!field.empty()) {
    a.body += ", \"field\": ";
    cli::append_json_string(a.body, field);
  }
  a.body += "}\n";
  return a;
}

}  // namespace kvpay::serve
