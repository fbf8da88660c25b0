// What a connection does next with a batch's answer, from what its pricer
// said and how far the answer has gone.
#include "serve/batch_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kvpay::serve {
namespace {

using Step = BatchState::Step;

BatchChannel::Work begun() {
  BatchChannel::Work w;
  w.begin = true;
  w.content_type = "application/x-ndjson";
  return w;
}

// With ok false the pricer broke off partway, which after the head leads to cut_off rather than
// last or done.
BatchChannel::Work finished(bool ok) {
  BatchChannel::Work w;
  w.finished = true;
  w.ok = ok;
  return w;
}

BatchChannel::Work refused(unsigned status) {
  BatchChannel::Work w;
  w.refused = true;
  w.status = status;
  w.message = "no";
  return w;
}

BatchChannel::Work overflow() {
  BatchChannel::Work w;
  w.overflow = true;
  w.message = "no room";
  return w;
}

// Takes the work by value, so a builder's temporary can be passed straight in while heard gets a
// named object.
void hear(BatchState& s, BatchChannel::Work w) { s.heard(w); }

// The answer begun and its head sent.
void streaming(BatchState& s) {
  // The order matters: until the body has started, a begun answer only waits, and only a head
  // write that ended with true lets bytes follow.
  hear(s, begun());
  s.body_started();
  s.write_begun();
  s.write_ended(Step::head, true);
}

TEST(BatchState, NextStepFollowsThePricerAndTheAnswer) {
  // The events run on a fresh state built with chunked; bytes_waiting is not part of that state
  // but is handed to next.
  struct Case {
    const char* name;
    bool chunked;
    std::function<void(BatchState&)> events;
    bool bytes_waiting;
    Step expected;
  };
  const std::vector<Case> cases = {
      {"nothing yet", true, [](BatchState&) {}, false, Step::wait},
      {"begun, no body yet", true, [](BatchState& s) { hear(s, begun()); }, false, Step::wait},
      {"begun with a body", true,
       [](BatchState& s) {
         hear(s, begun());
         s.body_started();
       },
       false, Step::head},
      {"a head that failed is not sent", true,
       [](BatchState& s) {
         hear(s, begun());
         s.body_started();
         // The failed write is over, so the state is free to write again, but the head is still
         // due and goes ahead of the waiting bytes.
         s.write_begun();
         s.write_ended(Step::head, false);
       },
       true, Step::head},
      {"bytes waiting", true, streaming, true, Step::bytes},
      {"nothing waiting", true, streaming, false, Step::wait},
      {"a write under way", true,
       [](BatchState& s) {
         streaming(s);
         // This write has no matching write_ended, so the waiting bytes must not start a second
         // one.
         s.write_begun();
       },
       true, Step::wait},
      {"finished, chunked", true,
       [](BatchState& s) {
         streaming(s);
         hear(s, finished(true));
       },
       false, Step::last},
      {"finished, ended by the close", false,
       [](BatchState& s) {
         // Same events as the chunked case above; without chunks there is no closing piece to
         // send, so the answer is done at once.
         streaming(s);
         hear(s, finished(true));
       },
       false, Step::done},
      {"finished, bytes still waiting", true,
       [](BatchState& s) {
         // A good finish does not overtake the answer: waiting bytes go out before the last step.
         streaming(s);
         hear(s, finished(true));
       },
       true, Step::bytes},
      {"broke off", true,
       [](BatchState& s) {
         streaming(s);
         hear(s, finished(false));
       },
       false, Step::cut_off},
      {"refused before the head", true, [](BatchState& s) { hear(s, refused(422)); }, false,
       Step::refuse},
      {"out of room before the head", true, [](BatchState& s) { hear(s, overflow()); }, false,
       Step::refuse},
      {"out of room after the head", true,
       [](BatchState& s) {
         // Unlike a good finish, running out of room does not let the waiting bytes go first.
         streaming(s);
         hear(s, overflow());
       },
       true, Step::cut_off},
      {"out of room while a write waits", true,
       [](BatchState& s) {
         // An overflow also outranks the write under way, which on its own would give wait.
         streaming(s);
         s.write_begun();
         hear(s, overflow());
       },
       true, Step::cut_off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchState state(c.chunked);
    c.events(state);
    EXPECT_EQ(state.next(c.bytes_waiting), c.expected);
  }
}

TEST(BatchState, KeepsWhyItWasRefused) {
  BatchState refused_state(true);
  hear(refused_state, refused(422));
  EXPECT_EQ(refused_state.refusal_status(), 422U);
  EXPECT_FALSE(refused_state.out_of_room());

  BatchState full(true);
  hear(full, overflow());
  // overflow() sets no status, yet the state must report 507 for it, while a refusal keeps the
  // pricer's own, such as 422.
  EXPECT_EQ(full.refusal_status(), 507U);
  EXPECT_EQ(full.refusal(), "no room");
  EXPECT_TRUE(full.out_of_room());
}

TEST(BatchState, ReadsTheBodyWhenThePricerAsks) {
  BatchState state(true);
  BatchChannel::Work w;
  w.wants_body = true;
  state.heard(w);
  EXPECT_TRUE(state.body_wanted());
  state.read_begun();
  EXPECT_FALSE(state.body_wanted());  // a read is under way
  state.read_ended();
  // One request is good for one read: once the body is given, the state wants no more until the
  // pricer asks again.
  state.body_given();
  EXPECT_FALSE(state.body_wanted());
}

}  // namespace
}  // namespace kvpay::serve
