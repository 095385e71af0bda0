#pragma once
// A card reader on the JVS bus (a node with general-purpose input and output). The game writes a
// request into the game-side block; the link-side block works it off through the reader's vendor
// commands, one step per poll, and the results are copied back when it is done.
#include "arcade/jvs/JvsCardRequest.h"
#include "arcade/jvs/JvsDevice.h"

class JvsCardReaderDevice final : public JvsDevice {
 public:
  static constexpr uint8_t kCardInserted = 0x10;  // general-purpose input flags
  static constexpr uint8_t kCardPresent = 0x20;
  static constexpr uint8_t kHoldCard = 0x80;      // general-purpose output
  static constexpr float kRequestTimeLimit = 5.0f;

  JvsCardReaderDevice();

  void QueueCommands() override;
  int OnReply(int node, const uint8_t* command, const uint8_t* reply, int remaining) override;

  JvsCardRequest& GameRequest() { return game_; }
  const JvsCardRequest& LinkRequest() const { return link_; }
  uint8_t GetInput() const { return input_; }
  uint8_t GetOutputWanted() const { return outputWanted_; }
  void SetOutputWanted(uint8_t value) { outputWanted_ = value; }
  uint8_t GetOutputSent() const { return outputSent_; }
  float GetBusyTime() const { return busyTime_; }
  void SetBusyTime(float seconds) { busyTime_ = seconds; }

  // The retry counter of the request machines, shared by every card reader.
  static int GetRetries();

 private:
  bool Step();
  void SyncRequest();
  bool SendKeyed(uint8_t code, int extra, const uint8_t* tail, int tailLength);
  bool Send(uint8_t code);
  bool SendStatusCheck();
  int ParseVendorReply(uint8_t code, const uint8_t* reply, int remaining);
  int CopyReply(uint8_t* target, int count, const uint8_t* reply, int remaining);

  JvsCardRequest game_{};
  JvsCardRequest link_{};
  uint8_t input_ = 0;
  uint8_t receivedInput_ = 0;
  uint8_t outputWanted_ = 0x40;
  uint8_t outputSent_ = 0;
  float busyTime_ = 0.0f;
};
