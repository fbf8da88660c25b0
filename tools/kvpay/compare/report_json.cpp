#include "compare/report_json.h"

namespace kvpay::cli {

void json_key(std::string& out, const char* name) {
  out += '"';
  out += name;
  out += "\":";
}

void json_number(std::string& out, const char* name, std::uint64_t n) {
  json_key(out, name);
  out += std::to_string(n);
}

void json_pair(std::string& out, const char* name, const char* first_name, std::uint64_t first,
               const char* second_name, std::uint64_t second) {
  json_key(out, name);
  out += '{';
  json_number(out, first_name, first);
  out += ',';
  json_number(out, second_name, second);
  out += '}';
}

}  // namespace kvpay::cli
