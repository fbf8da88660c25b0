// The runs of code columns of a choice (ColumnPiece::Kind::codes): the text
// of each run for every two-digit code, built once, and for one row the text
// of each run and whether its call calculated.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/pricing.h"
#include "common/return_codes.h"
#include "output/column_pieces.h"
#include "output/output_fields.h"

namespace kvpay::cli {

class CodeRuns {
 public:
  // The text of a run for a code and its outcome.
  using TextOf = std::function<std::string(const ColumnPiece& run, std::string_view code,
                                           std::string_view outcome)>;

  CodeRuns(const std::vector<ColumnPiece>& pieces, const TextOf& text_of) {
    for (const ColumnPiece& piece : pieces) {
      if (piece.kind != ColumnPiece::Kind::codes) continue;
      Run run;
      run.text_of = [text_of, piece](std::string_view code, std::string_view outcome) {
        return text_of(piece, code, outcome);
      };
      run.texts = code_texts(run.text_of);
      runs_.push_back(std::move(run));
    }
    for (std::size_t i = 0; i < kTwoDigitCodes; ++i) {
      const char code[2] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
      calculated_[i] = code_facts({code, 2})->calculated;
      for (const Run& run : runs_) sizes_[i] += run.texts[i].text.size();
    }
  }

  // The texts of one row's runs, in order.
  class OfRow {
   public:
    OfRow(const CodeRuns& runs, std::string_view code, const CallRecords& call) : runs_(runs) {
      index_ = code_index(code);
      if (index_ >= 0) {
        const std::size_t at = static_cast<std::size_t>(index_);
        size_ = runs.sizes_[at];
        calculated_ = runs.calculated_[at];
        return;
      }
      // A code outside the table: texts made for the row.
      for (const Run& run : runs.runs_) {
        made_.push_back(run.text_of(code, outcome_of(code)));
        size_ += made_.back().size();
      }
      calculated_ = call.calculated();
    }
    bool calculated() const { return calculated_; }
    // The bytes of every run's text.
    std::size_t size() const { return size_; }
    // Writes run i's text at dest (with room for CodeText::Text's block).
    char* write(std::size_t i, char* dest) const {
      if (index_ >= 0)
        return runs_.runs_[i].texts[static_cast<std::size_t>(index_)].text.write(dest);
      std::memcpy(dest, made_[i].data(), made_[i].size());
      return dest + made_[i].size();
    }

   private:
    const CodeRuns& runs_;
    int index_ = -1;
    std::vector<std::string> made_;
    std::size_t size_ = 0;
    bool calculated_ = false;
  };

 private:
  struct Run {
    std::function<std::string(std::string_view, std::string_view)> text_of;
    CodeTexts texts;
  };
  std::vector<Run> runs_;
  // By two-digit code: whether its call calculated, the bytes of its runs.
  std::array<bool, kTwoDigitCodes> calculated_{};
  std::array<std::size_t, kTwoDigitCodes> sizes_{};
};

}  // namespace kvpay::cli
