// The report of a diff: text for people, or one JSON document. The rows of
// NEW are "this" side of the pairing, those of OLD the "other".
#pragma once

#include <optional>
#include <string>

#include "compare/compare_render.h"

namespace kvpay::cli {

// Rows added and removed: by key the rows without a partner; by position
// the rows past the end of the shorter file.
std::uint64_t rows_added(const CompareOutcome& o);
std::uint64_t rows_removed(const CompareOutcome& o);

// new - old of a changed field, exactly, at the field's scale; nothing
// when either value is no number.
std::optional<std::string> difference_text(const FieldDifference& d);

std::string render_diff_text(const CompareOutcome& outcome);
std::string render_diff_json(const CompareOutcome& outcome);

}  // namespace kvpay::cli
