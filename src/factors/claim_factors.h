// Claim factors: group, principal code, age and first-day factors, and the
// per-day scale.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kvpay::detail {

// A factor picked from a table: its 3 digits (2 decimals), the 1-based
// entry or row it came from (0: no entry matched), and the value of the 3
// digits in hundredths (0 when factor is nullptr), so that a caller need not
// read them.
struct FactorChoice {
  const char* factor;
  int entry;
  int units = 0;
};

// GroupFactorTable, searched in table order on the 3-byte group code.
// entry 0 (and factor nullptr) when the code is not a key.
FactorChoice group_factor_lookup(const char* group_code);

// PrincipalCodeFactorTable, searched on the first 7 characters of its codes
// against entry 1 of the code list; "100" with entry 0 when none matches.
// The byte after the 7 characters must be readable (it takes no part).
FactorChoice principal_factor_lookup(const char* principal_code);

// AgeFactorScale: the first row whose threshold the 3-digit age is below;
// entry is the row (1 to 9).
FactorChoice age_factor_lookup(const char* age);

// The first-day factor: "131" when the provider's indicator is 'Y', "119"
// otherwise or when the claim's first-day code is 'D'.
const char* first_day_factor_lookup(char first_day_indicator, char first_day_code);

struct AgeRow {
  const char* below;  // nullptr for the last row
  const char* factor;
};
extern const std::array<AgeRow, 9> AgeFactorScale;

// The tables as listed, for the lookups above and for tests that check the
// lookups against them.
extern const std::array<std::string_view, 15> GroupFactorTable;
extern const std::array<std::string_view, 26> PrincipalCodeFactorTable;

// DayScaleTable in hundredths, indexed 1 to 22. Entry 1 is the claim's
// first-day factor, set per call by the caller; it holds 0 here.
inline constexpr std::array<std::uint8_t, 23> DayScaleTable = {
    0,                                                    // unused: entries count from 1
    0,                                                    // entry 1: the claim's first-day factor
    112, 108, 105, 104, 102, 101, 101, 100, 100, 99, 99,  // entries 2 to 12
    99,  99,  98,  97,  97,  96,  95,  95,  95,  92,      // entries 13 to 22
};

}  // namespace kvpay::detail
