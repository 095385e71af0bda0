#pragma once
// Keeps the cabinet connected to the network service while the game runs: starts the adapter
// with the ranking chain and the card service of the battle's card update, connects, tries again while the service is away, and reports the
// connection's state changes on the debug output.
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

  int32_t framesInState_ = 0;
  int32_t lastState_ = -1;
  bool started_ = false;
  bool suspended_ = false;
};
