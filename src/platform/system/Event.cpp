/*
 * Every member works under one mutex and one condition variable. A waiter leaves when the event is
 * signalled, or when a pulse came after its wait began and a pulse ticket is left. On leaving it
 * takes the auto-reset signal or one ticket.
 */
#include "platform/system/Event.h"

#include <chrono>

namespace platform {

Event::Event(Mode mode, bool initiallySignalled)
    : autoReset_(mode == Mode::kAuto), signalled_(initiallySignalled) {}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  if (autoReset_) {
    wake_.notify_one();
  } else {
    wake_.notify_all();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

void Event::Pulse() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
  if (waiters_ == 0) return;
  ++pulseGeneration_;
  // Tickets bound how many waiters a pulse frees: with three waiting, a manual pulse gives three
  // and an auto-reset pulse gives one, and the others sleep on.
  pulseTickets_ = autoReset_ ? 1 : waiters_;
  wake_.notify_all();
}

bool Event::IsSignalled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

bool Event::Released(uint64_t generationAtStart) const {
  return signalled_ || (pulseGeneration_ != generationAtStart && pulseTickets_ > 0);
}

bool Event::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // This is read before the waiter counts itself in, so a pulse that came before this wait began
  // cannot release it.
  const uint64_t generation = pulseGeneration_;
  ++waiters_;
  bool released;
  if (milliseconds == kInfinite) {
    wake_.wait(lock, [&] { return Released(generation); });
    released = true;
  } else {
    released = wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return Released(generation); });
  }
  --waiters_;
  if (!released) return false;
  if (signalled_) {
    if (autoReset_) signalled_ = false;
  } else {
    --pulseTickets_;
  }
  return true;
}

}  // namespace platform
