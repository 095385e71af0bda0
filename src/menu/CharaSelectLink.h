#pragma once
// Keeps the side played from the other cabinet a mirror of that cabinet's own side: every frame
// a receive task takes the last block that arrived on LAN channel 2 and, after the screen has
// applied it and filled this cabinet's block, a send task sends that block to the peer.
#include <cstdint>

#include "core/Task.h"
#include "menu/CharaSelectBlock.h"
#include "net/lan/LanChannel.h"

constexpr uint32_t kSelectSortNetReceive = 0x1100000;
constexpr uint32_t kSelectSortNetSend = 0xA000000;

class CharaSelectLink {
 public:
  CharaSelectLink() { Init(0); }
  ~CharaSelectLink() { ReleaseTasks(); }
  CharaSelectLink(const CharaSelectLink&) = delete;
  CharaSelectLink& operator=(const CharaSelectLink&) = delete;

  // Both blocks fresh, the outgoing message {0, 0, null, UDP}, nothing started or received.
  void Init(int32_t lanPlay);
  // In LAN play, once: opens channel 2 for a stream to the match opponent.
  void Start();
  // Closes channel 2 when the link was started.
  void Stop();
  // The receive and send tasks in "MENU UPDATE" (a first pair is released).
  void CreateTasks();
  void ReleaseTasks();
  // Takes one message from channel 2: 1 when it was a whole block (now the remote block).
  int32_t ReceiveOne();
  void Send();

  bool IsLanPlay() const { return lanPlay_ != 0; }
  bool IsStarted() const { return started_ != 0; }
  bool HasReceived() const { return (received_ & 1) != 0; }
  CharaSelectBlock& GetLocalBlock() { return local_; }
  const CharaSelectBlock& GetRemoteBlock() const { return remote_; }
  const LanChannelMessage& GetOutgoing() const { return outgoing_; }

 private:
  static CharaSelectLink* LinkOf(TaskHandle* handle);
  static void ReceiveTask(TaskHandle* handle);
  static void SendTask(TaskHandle* handle);

  TaskHandle receiveTask_ = nullptr;
  TaskHandle sendTask_ = nullptr;
  int32_t started_ = 0;
  int32_t tasksCreated_ = 0;
  int32_t lanPlay_ = 0;
  uint32_t received_ = 0;
  LanChannelMessage outgoing_{};
  CharaSelectBlock local_;
  CharaSelectBlock remote_;
};
