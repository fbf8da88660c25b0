// The runs of code columns of a choice (ColumnPiece::Kind::codes): the text
// of each run for every two-digit code, built once, and for one row the text
// of each run and whether its call calculated.
#pragma once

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
  // return_code, outcome and error come at most once each.
  static constexpr std::size_t kMost = 3;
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
  }

  // The texts of one row's runs, in order.
  class OfRow {
   public:
    OfRow(const CodeRuns& runs, std::string_view code, const CallRecords& call) {
      count_ = runs.runs_.size();
      for (std::size_t i = 0; i < count_; ++i) {
        const Run& run = runs.runs_[i];
        texts_[i].emplace(run.texts, code, call, run.text_of);
        size_ += texts_[i]->size();
      }
      if (count_ > 0) {
        calculated_ = texts_[0]->calculated();
      } else {
        const CodeFacts* facts = code_facts(code);
        calculated_ = facts != nullptr ? facts->calculated : call.calculated();
      }
    }
    bool calculated() const { return calculated_; }
    // The bytes of every run's text.
    std::size_t size() const { return size_; }
    // Writes run i's text at dest (with room for CodeText::Text's block).
    char* write(std::size_t i, char* dest) const { return texts_[i]->write(dest); }

   private:
    std::optional<RowCode> texts_[kMost];
    std::size_t count_ = 0, size_ = 0;
    bool calculated_ = false;
  };

 private:
  struct Run {
    std::function<std::string(std::string_view, std::string_view)> text_of;
    CodeTexts texts;
  };
  std::vector<Run> runs_;
};

}  // namespace kvpay::cli
