#include "serve/batch_state.h"

#include <utility>

namespace kvpay::serve {

void BatchState::heard(BatchChannel::Work& work) {
  wants_body_ = wants_body_ || work.wants_body;
  if (work.begin) {
    begun_ = true;
    content_type_ = std::move(work.content_type);
  }
  if (work.overflow) {
    out_of_room_ = true;
    refusal_status_ = 507;
    refusal_ = std::move(work.message);
  } else if (work.refused && refusal_status_ == 0) {
    refusal_status_ = work.status;
    refusal_ = std::move(work.message);
  }
  if (work.finished) {
    finished_ = true;
    finished_ok_ = work.ok;
  }
}

BatchState::Step BatchState::next(bool bytes_waiting) const {
  // Out of room once the answer began: the rest is lost, so it must not
  // look complete, at once, rather than after a write that may wait for
  // a client that is not reading.
  if (out_of_room_ && (head_sent_ || writing_)) return Step::cut_off;
  if (writing_) return Step::wait;
  if (refusal_status_ != 0 && !head_sent_) return Step::refuse;
  // The answer's head waits for the first block of the body, so that a
  // body broken from its start is refused rather than cut off.
  if (!begun_ || !body_started_) return Step::wait;
  if (!head_sent_) return Step::head;
  if (bytes_waiting) return Step::bytes;
  if (!finished_) return Step::wait;
  if (!finished_ok_) return Step::cut_off;
  return chunked_ ? Step::last : Step::done;
}

void BatchState::write_ended(Step step, bool ok) {
  writing_ = false;
  if (ok && step == Step::head) head_sent_ = true;
}

}  // namespace kvpay::serve
