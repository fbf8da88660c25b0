// Writes the seed corpus of the entry-point target: valid example claims
// and one claim for each kind of outcome, each as the six records laid end
// to end (fuzz/records.h), built field by field from the layout
// description; and, given a file of raw claim records (the tool's records
// format: per line ClaimRecord, ProviderRecord and WageIndexRecord), one
// seed per line of it.
// Usage: make_entry_point_seeds FOLDER [RECORDS_FILE]
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records.h"

namespace {

using kvpay::fuzz::kInputSize;

// One field assignment. record and name are looked up in the layout description, so an unknown
// pair ends the program. value is stored left-aligned and blank-padded, so a digit field needs its
// leading zeros: day count "3" would leave four blanks, where "00003" is all digits.
struct Setting {
  const char* record;
  const char* name;
  const char* value;
};

// A valid claim: 3 days, age 40, group code 100 (no table key), blend "4",
// no outlier step (status "30" without 'Y').
const std::vector<Setting> kBase = {
    {"claim", "claim_date", "20070115"},
    {"claim", "status_code", "30"},
    {"claim", "age", "040"},
    {"claim", "group_code", "100"},
    {"claim", "day_count", "00003"},
    {"claim", "outlier_indicator", "N"},
    {"claim", "first_day_code", " "},
    {"claim", "treatment_count", "000"},
    {"claim", "charges", "000000000"},
    {"provider", "region_code", "01"},
    {"provider", "effective_date", "20060101"},
    {"provider", "exclusion_indicator", "N"},
    {"provider", "first_day_indicator", "N"},
    {"provider", "blend_indicator", "4"},
    {"provider", "facility_rate", "0000000"},
    {"provider", "region_factor", "1000"},
    {"provider", "facility_ratio", "00000"},
    {"provider", "cost_ratio", "0000"},
    {"provider", "site_code", "001"},
    {"wage_index", "effective_date", "20060101"},
    {"wage_index", "area_index", "010000"},
    {"result", "return_code", "00"},
};

// A named set of differences from kBase. The changes are applied after the base settings, so a
// field named in both ends up with the seed's value, and an empty list gives the base claim
// itself.
struct Seed {
  const char* file;
  std::vector<Setting> changes;
};

// Names must be unique, since each one becomes a file in the same folder. Values that fill a code
// list keep their inner blanks because the codes sit seven characters apart. In "00950u" the last
// byte carries the minus sign together with the final digit.
const std::vector<Seed> kSeeds = {
    {"calculated_blend4", {}},
    {"calculated_blend1",
     {{"provider", "blend_indicator", "1"}, {"provider", "facility_rate", "0500000"}}},
    {"calculated_blend2",
     {{"provider", "blend_indicator", "2"}, {"provider", "facility_rate", "0500000"}}},
    {"calculated_blend3",
     {{"provider", "blend_indicator", "3"}, {"provider", "facility_rate", "0500000"}}},
    {"treatments", {{"claim", "treatment_count", "012"}}},
    {"outlier_three_days",
     {{"claim", "outlier_indicator", "Y"},
      {"claim", "charges", "002000000"},
      {"provider", "cost_ratio", "0500"}}},
    {"outlier_twelve_days",
     {{"claim", "status_code", "01"},
      {"claim", "day_count", "00012"},
      {"claim", "charges", "004000000"},
      {"provider", "cost_ratio", "0600"},
      {"provider", "blend_indicator", "2"}}},
    {"outlier_at_threshold",
     {{"claim", "outlier_indicator", "Y"},
      {"claim", "charges", "001643472"},
      {"provider", "cost_ratio", "0500"}}},
    {"long_stay_22_days", {{"claim", "day_count", "00022"}}},
    {"long_stay_365_days",
     {{"claim", "day_count", "00365"}, {"provider", "facility_ratio", "12345"}}},
    {"long_stay_9999_days", {{"claim", "day_count", "09999"}, {"claim", "status_code", "01"}}},
    {"group_table_key", {{"claim", "group_code", "424"}, {"claim", "age", "072"}}},
    {"principal_code", {{"claim", "code_list", "2900"}}},
    {"secondary_codes",
     {{"claim", "code_list", "317    2860   V440   63630  40301  25002  3071   2910   "},
      {"claim", "second_code_list", "9221   9925   "}}},
    {"region_and_site",
     {{"provider", "region_code", "02"},
      {"provider", "region_factor", "1250"},
      {"provider", "site_code", "   "},
      {"provider", "first_day_indicator", "Y"}}},
    {"first_day_code_d", {{"claim", "first_day_code", "D"}}},
    {"negative_area_index", {{"wage_index", "area_index", "00950u"}}},
    {"reject_53_excluded", {{"provider", "exclusion_indicator", "Y"}}},
    {"reject_54_group_code", {{"claim", "group_code", "004"}}},
    {"reject_55_dates", {{"claim", "claim_date", "20050101"}}},
    {"reject_56_day_count", {{"claim", "day_count", "00000"}}},
    {"reject_57_age", {{"claim", "age", "0 4"}}},
    {"reject_58_blend", {{"provider", "blend_indicator", "5"}}},
    {"reject_59_treatment_count", {{"claim", "treatment_count", "0A1"}}},
    {"reject_61_amount_too_large", {{"claim", "day_count", "99999"}}},
    {"entered_with_blanks", {{"result", "return_code", "  "}}},
    {"entered_with_58", {{"result", "return_code", "58"}}},
};

using Input = std::array<unsigned char, kInputSize>;

// A host's records before the call: ReturnCode "00", the rest of
// ResultRecord blank, PaymentRecord and ReservedParameter holding bytes of
// the host's own that the routine must leave alone unless it calculates.
Input blank_input() {
  using namespace kvpay::fuzz;
  Input input;
  // Input starts uninitialised, so this fill comes first; any field that no setting names stays
  // blank.
  input.fill(' ');
  // With the slot sizes 161, 62, 189 and 16, payment covers bytes 223 to 411 of the input and the
  // reserved record bytes 412 to 427.
  for (std::size_t b = 0; b < kSlotSize[kReserved]; ++b) input[kSlotStart[kReserved] + b] = 'x';
  for (std::size_t b = 0; b < kSlotSize[kPayment]; ++b) input[kSlotStart[kPayment] + b] = 'p';
  // Any other code would make the routine skip the calculation. Seeds made from a records file
  // rely on this line, as they never set the result record themselves.
  set_text(field("result", "return_code"), &input[kSlotStart[kResult]], "00");
  return input;
}

Input build(const Seed& seed) {
  using namespace kvpay::fuzz;
  Input input = blank_input();
  // Order matters: the base goes first so that the changes overwrite it. For reject_58_blend,
  // blend_indicator is set to "4" and then to "5".
  for (const auto* settings : {&kBase, &seed.changes})
    for (const Setting& s : *settings) {
      const kvpay_field& f = field(s.record, s.name);
      // Offsets count from the start of a record, so the record's slot start is added. Record ids
      // are not slot numbers: the provider is record 3 but slot 4, because the reserved record
      // lies between, and slot_of translates.
      set_text(f, &input[kSlotStart[slot_of(f.record_id)]], s.value);
    }
  return input;
}

bool write(const std::filesystem::path& path, const Input& input) {
  // Replaces an existing file of that name. If the open fails, the write below does nothing and
  // the stream stays failed, so the one test after it covers both.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(input.data()),
            static_cast<std::streamsize>(input.size()));
  if (!out) std::fprintf(stderr, "make_entry_point_seeds: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// One seed per line of a records file; lines of another length are skipped.
int from_records(const std::filesystem::path& folder, const char* records_file) {
  using namespace kvpay::fuzz;
  std::ifstream in(records_file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_entry_point_seeds: cannot read %s\n", records_file);
    return -1;
  }
  // 161 + 142 + 21 = 324 bytes, not counting the newline.
  const std::size_t line_size = kSlotSize[kClaim] + kSlotSize[kProvider] + kSlotSize[kWageIndex];
  int count = 0;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the newline, so a line ending in a carriage return and newline is 325
    // bytes long and is skipped. Skipped lines use up no example number.
    if (line.size() != line_size) continue;
    Input input = blank_input();
    std::size_t at = 0;
    // The three records are adjacent in the line, at 0, 161 and 303, but go to 0, 428 and 570 in
    // the input; the slots between keep their blank_input bytes.
    for (Slot s : {kClaim, kProvider, kWageIndex}) {
      std::memcpy(&input[kSlotStart[s]], line.data() + at, kSlotSize[s]);
      at += kSlotSize[s];
    }
    char name[32];
    // The count is raised first, so names start at example_001; three digits is a minimum, and the
    // thousandth is example_1000.
    std::snprintf(name, sizeof name, "example_%03d", ++count);
    if (!write(folder / name, input)) return -1;
  }
  // Zero is a valid result, for a file with no line of the right length; only -1 reports a
  // failure.
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER [RECORDS_FILE]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Must precede the writes, because opening a file does not create its folder. An existing folder
  // is accepted and its other files stay.
  std::filesystem::create_directories(folder);
  for (const Seed& seed : kSeeds)
    if (!write(folder / seed.file, build(seed))) return 1;
  std::printf("%zu seeds written to %s\n", kSeeds.size(), argv[1]);
  // The built-in seeds are already on disk here, so they remain even when the records file cannot
  // be read and the exit status is 1.
  if (argc == 3) {
    const int examples = from_records(folder, argv[2]);
    if (examples < 0) return 1;
    std::printf("%d seeds from %s\n", examples, argv[2]);
  }
  return 0;
}
