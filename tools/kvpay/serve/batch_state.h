// Where a batch under way on a connection stands: what its pricer has said
// (begun, refused, out of room, finished), how far its answer has gone
// (head, bytes, last chunk) and whether its body is being read, with the
// one decision made from them: what the connection does next with the
// answer. The connection does the reads and writes; this holds no socket.
#pragma once

#include <string>

#include "serve/batch_channel.h"

namespace kvpay::serve {

class BatchState {
 public:
  // chunked: the answer is chunked (HTTP/1.1); else the close ends it.
  explicit BatchState(bool chunked) : chunked_(chunked) {}

  // What the pricer said since the last time.
  void heard(BatchChannel::Work& work);

  // ---- the body
  // A block of the body was handed to the pricer: the answer may begin.
  void body_started() { body_started_ = true; }
  void read_begun() { reading_ = true; }
  void read_ended() { reading_ = false; }
  bool reading() const { return reading_; }
  // The pricer asked for more body since the connection last read it.
  bool body_wanted() const { return wants_body_ && !reading_; }
  void body_given() { wants_body_ = false; }

  // ---- the answer
  enum class Step {
    wait,     // a write is under way, or nothing is to be written yet
    refuse,   // answer refusal() instead of the batch, then close
    head,     // write the head of the streamed answer
    bytes,    // write the answer bytes waiting
    last,     // write the last chunk: the answer is then complete
    done,     // the answer is complete (one that the close ends)
    cut_off,  // the answer cannot be completed: cut it off visibly
  };
  // What to do next; bytes_waiting: answer bytes wait to be sent.
  Step next(bool bytes_waiting) const;
  void write_begun() { writing_ = true; }
  // A write of step ended; ok: it went out whole.
  void write_ended(Step step, bool ok);
  bool writing() const { return writing_; }
  bool head_sent() const { return head_sent_; }
  bool chunked() const { return chunked_; }
  const std::string& content_type() const { return content_type_; }
  // Why the batch is refused, when next() said refuse.
  unsigned refusal_status() const { return refusal_status_; }
  const std::string& refusal() const { return refusal_; }
  // The answer stopped because its spool had no room (see next()).
  bool out_of_room() const { return out_of_room_; }

 private:
  const bool chunked_;
  bool reading_ = false, wants_body_ = false, body_started_ = false;
  bool begun_ = false, writing_ = false, head_sent_ = false;
  bool finished_ = false, finished_ok_ = false;
  bool out_of_room_ = false;
  unsigned refusal_status_ = 0;  // 0: not refused
  std::string refusal_, content_type_;
};

}  // namespace kvpay::serve
