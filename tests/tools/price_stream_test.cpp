// Inputs priced by price_stream: the output of every input, in order, the
// same as each priced whole in one batch, however many workers and rows a
// job holds, whether the input is a regular file (framed by the workers in
// blocks) or bytes in memory (framed batch by batch); the notices of the
// inputs opened later at their places; a delivery that refuses a result
// stops the run; an input whose rows end early is said to have failed, in
// its place among the results.
#include "pipeline/price_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/output.h"

namespace kvpay::cli::test {
namespace {

std::string example(const std::string& name) {
  std::ifstream in(std::string(KVPAY_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of this process's own for the inputs read as regular files, so
// that test processes running at once never write each other's inputs;
// removed with what it holds when the process ends.
class InputFolder {
 public:
  InputFolder() {
    std::string name = testing::TempDir() + "/price_stream_XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~InputFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A path of a file holding text, for an input read as a regular file.
std::string file_of(const std::string& name, const std::string& text) {
  static const InputFolder folder;
  const std::string path = folder.path() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct Input {
  std::string name;
  std::string text;
  RecordsCoding coding = {};  // of a records input
};

OpenInput opened(const Input& input, bool as_file) {
  OpenInput in;
  std::string error;
  const Format format = format_from_path(input.name).value();
  const bool ok = as_file ? open_input(file_of(input.name, input.text), format, in, error,
                                       claim_columns(), ',', input.coding)
                          : open_input(InputSource::of_bytes(input.name, input.text), format, in,
                                       error, claim_columns(), ',', input.coding);
  EXPECT_TRUE(ok) << error;
  return in;
}

// The rows of input priced on this thread, batch by batch, as the writer
// writes them.
std::string priced_alone(const Input& input, const RowWriter& writer) {
  OpenInput in = opened(input, false);
  BatchPricer pricer(writer);
  std::string output;
  PriceJob job;
  job.file = in.file;
  while (in.framer->next_batch(job.batch, kBatchRows, kBatchBytes)) {
    PriceResult result;
    pricer.run(job, result);
    output += result.output;
  }
  return output;
}

struct StreamRun {
  std::string output;
  std::vector<std::string> messages;  // of the results, in the order delivered
  std::string input_errors;           // of the results, one a line
  StreamEnd end;
};

// The inputs priced through price_stream, the first open before it starts;
// deliver_at_most: the results taken before the delivery refuses one.
StreamRun stream(const std::vector<Input>& inputs, bool as_file, std::size_t threads,
                 const JobRows& rows, const RowWriter& writer,
                 std::size_t deliver_at_most = SIZE_MAX) {
  std::vector<std::unique_ptr<BatchPricer>> pricers;
  for (std::size_t i = 0; i < threads; ++i)
    pricers.push_back(std::make_unique<BatchPricer>(writer));
  StreamRun run;
  std::size_t next = 1;
  StreamHooks hooks;
  hooks.price = [&](std::size_t worker, PriceJob& job, PriceResult& result) {
    pricers.at(worker)->run(job, result);
  };
  hooks.deliver = [&](PriceResult& result) {
    if (deliver_at_most == 0) return false;
    --deliver_at_most;
    run.output += result.output;
    if (!result.messages.empty()) run.messages.push_back(result.messages);
    if (!result.input_error.empty()) run.input_errors += result.input_error + "\n";
    return true;
  };
  hooks.open_next = [&](OpenInput& current, const StreamNotice& notice) {
    if (next == inputs.size()) return false;
    const Input& input = inputs[next++];
    notice("opened " + input.name + "\n");
    current = opened(input, as_file);
    return true;
  };
  OpenInput first = opened(inputs[0], as_file);
  run.end = price_stream(first, hooks, {threads, rows});
  return run;
}

TEST(PriceStream, EveryInputsRowsInOrderAsEachPricedAlone) {
  const std::vector<Input> inputs = {{"a.csv", example("claims.csv")},
                                     {"b.dat", example("claims.dat")},
                                     {"c.jsonl", example("claims.jsonl")}};
  const std::unique_ptr<RowWriter> writer = make_writer(Format::csv);
  std::string expected;
  for (const Input& input : inputs) expected += priced_alone(input, *writer);

  const struct {
    std::size_t threads;
    JobRows rows;
  } cases[] = {{1, {}}, {4, {}}, {1, {512, 3, 1024}}, {3, {700, 2, 300}}, {6, {1, 1, 1}}};
  for (const bool as_file : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << (as_file ? "files" : "bytes") << ", " << c.threads << " workers, blocks of "
                   << c.rows.block_bytes << " bytes, batches of " << c.rows.batch_rows << " rows");
      const StreamRun run = stream(inputs, as_file, c.threads, c.rows, *writer);
      EXPECT_TRUE(run.output == expected) << run.output.size() << " bytes, not " << expected.size();
      EXPECT_EQ(run.messages, (std::vector<std::string>{"opened b.dat\n", "opened c.jsonl\n"}));
      EXPECT_FALSE(run.end.stopped);
      EXPECT_FALSE(run.end.read_failed);
    }
}

TEST(PriceStream, ADeliveryThatRefusesAResultStopsTheRun) {
  const std::unique_ptr<RowWriter> writer = make_writer(Format::csv);
  const std::string text = example("claims.csv");
  for (const bool as_file : {true, false})
    for (const std::size_t threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << (as_file ? "file" : "bytes") << ", " << threads);
      const StreamRun run =
          stream({{"a.csv", text}, {"b.csv", text}}, as_file, threads, {256, 2, 256}, *writer, 3);
      EXPECT_TRUE(run.end.stopped);
      EXPECT_LT(run.output.size(), priced_alone({"a.csv", text}, *writer).size());
      EXPECT_TRUE(run.messages.empty());  // the second input is never opened
    }
}

TEST(PriceStream, RecordsCutShortEndTheInputWithAMessage) {
  const std::unique_ptr<RowWriter> writer = make_writer(Format::csv);
  // The example records one after another, with no line ends.
  std::string records;
  std::istringstream lines(example("claims.dat"));
  for (std::string line; std::getline(lines, line);) records += line;
  const RecordsCoding fixed{RecordFraming::fixed, Encoding::ascii};
  const Input whole{"short.dat", records, fixed};
  const Input next{"next.csv", example("claims.csv")};
  for (const bool as_file : {true, false}) {
    SCOPED_TRACE(as_file ? "file" : "bytes");
    const StreamRun run =
        stream({{"short.dat", records + "12345", fixed}, next}, as_file, 2, {}, *writer);
    // A regular file's blocks are framed by the workers: the error comes
    // with the result of the block it ends; else the reading thread says it
    // in a notice of its own.
    const std::string cut = "short.dat: 5 bytes left over";
    EXPECT_FALSE(run.end.stopped);
    EXPECT_EQ(run.end.read_failed, !as_file);
    if (as_file) {
      EXPECT_NE(run.input_errors.find(cut), std::string::npos) << run.input_errors;
      EXPECT_EQ(run.messages, std::vector<std::string>{"opened next.csv\n"});
    } else {
      EXPECT_EQ(run.input_errors, "");
      ASSERT_EQ(run.messages.size(), 2u);
      EXPECT_NE(run.messages[0].find(cut), std::string::npos) << run.messages[0];
      EXPECT_EQ(run.messages[1], "opened next.csv\n");
    }
    EXPECT_EQ(run.output, priced_alone(whole, *writer) + priced_alone(next, *writer));
  }
}

}  // namespace
}  // namespace kvpay::cli::test
