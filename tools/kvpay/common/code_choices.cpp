/*
 * Holds constant tables of codes and finds the one for a column. Each small array lists one
 * column's codes, kColumns ties it to the column's name and its open flag, and codes_of_column
 * searches kColumns. The spans point into the arrays, which last as long as the program, so a
 * returned pointer stays valid.
 */
#include "common/code_choices.h"

#include <array>

namespace kvpay::cli {
namespace {

constexpr std::array<CodeChoice, 1> kStatus{{
    {"30", "an outlier payment only with outlier indicator 'Y'"},
}};
constexpr std::array<CodeChoice, 2> kOutlier{{
    {"Y", "with status \"30\", an outlier payment where the cost is high enough"},
    {"N", "with status \"30\", no outlier payment"},
}};
constexpr std::array<CodeChoice, 1> kFirstDayCode{{
    {"D", "the lower first-day factor, whatever the provider's first-day indicator"},
}};
constexpr std::array<CodeChoice, 2> kRegion{{
    {"02", "takes the provider's region factor"},
    {"12", "takes the provider's region factor"},
}};
constexpr std::array<CodeChoice, 2> kExclusion{{
    {"Y", "provider excluded: the claim is rejected (\"53\")"},
    {"N", "provider not excluded"},
}};
constexpr std::array<CodeChoice, 2> kFirstDayIndicator{{
    {"Y", "the higher first-day factor, unless the first-day code is 'D'"},
    {"N", "the lower first-day factor"},
}};
// The two shares of a code add up to 100 percent: "3" takes 75 of the calculated amounts and
// leaves 25.
constexpr std::array<CodeChoice, 4> kBlend{{
    {"1", "calculated amounts at 25 percent, facility rate at 75 percent"},
    {"2", "calculated amounts at 50 percent, facility rate at 50 percent"},
    {"3", "calculated amounts at 75 percent, facility rate at 25 percent"},
    {"4", "calculated amounts in full, facility rate not at all"},
}};

// The size must grow with the list; one too large would leave an entry with an empty name.
constexpr std::array<ColumnCodes, 7> kColumns{{
    {"status_code", true, kStatus},
    {"outlier_indicator", false, kOutlier},
    {"first_day_code", false, kFirstDayCode},
    {"region_code", true, kRegion},
    {"exclusion_indicator", false, kExclusion},
    {"first_day_indicator", false, kFirstDayIndicator},
    {"blend_indicator", false, kBlend},
}};

}  // namespace

const ColumnCodes* codes_of_column(std::string_view column) {
  // Taken by reference, since the address of c is returned and must be that of the table's entry.
  for (const ColumnCodes& c : kColumns)
    if (c.column == column) return &c;
  return nullptr;
}

}  // namespace kvpay::cli
