/*
 * Both commands take the same path: the json flag picks one of two renderings, the list is built
 * in full as a string, and write_whole_output sends it to "-", standard output. Its result is
 * returned unchanged as the exit status, so a failed write reaches the caller.
 */
#include "catalog/catalog_command.h"

#include "catalog/catalog_text.h"
#include "common/catalog_json.h"
#include "output/whole_output.h"

namespace kvpay::cli {

int columns_command(const CatalogOptions& options) {
  return write_whole_output("-", options.json ? columns_json() : columns_text());
}

int codes_command(const CatalogOptions& options) {
  return write_whole_output("-", options.json ? codes_json() : codes_text());
}

// The text opens with a newline to set it apart from the options above it, and ends without one.
std::string columns_command_help() {
  return "\nEvery column of a claim row and of a priced row, with the record, field,\n"
         "offset (from 0), width, scale and kind of its field and a short meaning, from\n"
         "the library's layout description; with --json, a claim column whose codes\n"
         "mean something to the calculation also lists them with their meanings.\n\n"
         "Example: kvpay columns --json";
}

std::string codes_command_help() {
  return "\nEvery return code the routine gives, with its name, whether the claim was\n"
         "calculated, and its outcome text, from the library's table of return codes.\n\n"
         "Example: kvpay codes";
}

}  // namespace kvpay::cli
