#pragma once
// Keeps the cabinet connected to the network service while the game runs: starts the adapter
// with the ranking chain and the card service of the battle's card update, connects, tries again
// while the service is away, and says the service's state changes on the debug output, each
// once (not the steps of every retry).
#include <cstdint>

class NesysConnection {
 public:
  // A connection still connecting, or in error, after this many frames is dropped and retried.
  static constexpr int32_t kRetryFrames = 600;

  static NesysConnection& Instance();

  // thresholdRows: the game's rating thresholds, replaced by the downloaded ones.
  void Start(int32_t (*thresholdRows)[5]);
  void Update();
  void Shutdown();
  // While the operator's test menu or the error screen runs the service is disconnected, the
  // ranking chain no longer listens and nothing reconnects; Resume undoes it.
  void Suspend();
  void Resume();

 private:
  NesysConnection() = default;
  // A new state of the adapter: said on the debug output unless it is a step of a retry or was
  // said already.
  void NoteState(int32_t state);

  int32_t framesInState_ = 0;
  int32_t lastState_ = -1;
  int32_t saidState_ = -1;  // the state last said on the debug output
  // The service was said to be unreachable and has not been online since: the cabinet plays
  // offline, and only its coming online is news.
  bool lossSaid_ = false;
  bool retrying_ = false;   // a dropped attempt is being made again
  bool started_ = false;
  bool suspended_ = false;
};
