// The writers of csv and jsonl rows of chosen columns (make_writer's), and
// what they share.
#pragma once

#include <memory>
#include <vector>

#include "common/column_choice.h"
#include "output/output.h"
#include "output/output_fields.h"

namespace kvpay::cli {

std::unique_ptr<RowWriter> make_csv_writer(const RowChoice& choice);
std::unique_ptr<RowWriter> make_jsonl_writer(const RowChoice& choice);

// The output fields of the field columns, in their order.
std::vector<OutputField> chosen_fields(const std::vector<OutputColumn>& columns);

}  // namespace kvpay::cli
