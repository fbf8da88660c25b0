// The help that `kvpay compare --help` shows after the options.
#include "compare/compare_command.h"

#include "common/help_text.h"

namespace kvpay::cli {
namespace {

// The numbers and codes in this text are typed by hand and nothing checks them. 62 and 189 have to
// match the sizes ResultReader accepts, "59" and "61" the codes in known_reasons(), and the exit
// statuses those of compare_command().
constexpr const char* kFooter =
    "\nOTHER holds the other implementation's results for the claims of CLAIMS, in\n"
    "the same order: records (per line the 62 bytes of ResultRecord and the 189\n"
    "of PaymentRecord) or CSV / JSON Lines with the output columns of 'price'.\n"
    "Compared are the fields the routine writes: return_code and calc_version,\n"
    "and every other output field when both sides calculated the claim; the id\n"
    "too when both rows have one. A claim this routine rejects with \"59\" or\n"
    "\"61\" that the other priced (\"00\", \"02\") is a known difference, counted\n"
    "apart.\n\n"
    "Exit status: 0 nothing differs but known differences, 1 a field differs, a\n"
    "row could not be read or the row counts differ, 2 usage error, unreadable\n"
    "input or unwritable output.\n\n"
    "Example: kvpay compare examples/claims.csv examples/claims.other.csv";

}  // namespace

// The newline put first here and the one that opens kFooter set the formats apart; the text ends
// without a newline.
std::string compare_help() {
  std::string text = "\n";
  text += formats_help();
  text += kFooter;
  return text;
}

}  // namespace kvpay::cli
