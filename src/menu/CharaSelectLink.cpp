/*
 * Keeps the remote side of the character select in step with the peer cabinet over the select LAN
 * channel. Init resets both blocks and the outgoing message. Start opens the channel (LAN play
 * only) and switches the message to TCP. CreateTasks needs Start to have run first, because it
 * adds nothing to an unstarted link. It adds a receive task and a send task to menu task group 0,
 * and each task's data points back to this link so the static callbacks can reach it. Stop closes
 * the channel again.
 */
#include "menu/CharaSelectLink.h"

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "menu/MenuSystem.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"

namespace {

// Both link tasks are added with this attribute, which is the same value the screen uses for its
// own task.
constexpr uint32_t kLinkTaskAttribute = 1024;

// This is the per-task data block that CreateTasks fills, so that LinkOf can turn a task handle
// back into its link.
struct LinkTaskData {
  CharaSelectLink* link;
};

}  // namespace

void CharaSelectLink::Init(int32_t lanPlay) {
  local_.Init();
  remote_.Init();
  // The message starts with no data and UDP transport. Start switches it to TCP, and Send sets its
  // size and data on every call.
  outgoing_ = {0, 0, nullptr, kLanUdp};
  started_ = 0;
  received_ = 0;
  lanPlay_ = lanPlay;
}

void CharaSelectLink::Start() {
  // Start does nothing outside LAN play or on a second call, so only one channel is ever opened
  // per start.
  if (!lanPlay_ || started_) return;
  LanChannelTable::Instance().OpenChannel(kLanChannelSelect);
  outgoing_.transport = kLanTcp;
  if (GameContext::Instance().lanIntrusionFlag) {
    // The message is addressed to the opponent only when the intrusion flag is set and a match
    // exists; otherwise peerId stays 0 from Init.
    if (LanMatch* match = MatchSession::Instance().GetMatch()) outgoing_.peerId = *match->GetOpponentId();
  }
  started_ = 1;
}

void CharaSelectLink::Stop() {
  if (!lanPlay_ || !started_) return;
  LanChannelTable::Instance().CloseChannel(kLanChannelSelect);
  started_ = 0;
}

void CharaSelectLink::CreateTasks() {
  if (!started_) return;
  // Releasing first means a second call replaces the task pair instead of adding another pair.
  ReleaseTasks();
  TaskList* update = MenuSystem::Instance()->GetTaskGroup(0);
  if (update == nullptr) return;
  tasksCreated_ = 1;
  struct Entry {
    TaskHandle* handle;
    uint32_t key;
    const char* name;
    TaskCallback callback;
  };
  const Entry entries[] = {{&receiveTask_, kSelectSortNetReceive, "CHARASEL NET RECV", &ReceiveTask},
                           {&sendTask_, kSelectSortNetSend, "CHARASEL NET SEND", &SendTask}};
  for (const Entry& entry : entries) {
    // If one task cannot be added it is skipped while the other is still tried, and tasksCreated_
    // is already set by then.
    if (update->AddTask(entry.handle, entry.key, kMenuTaskGroup, kLinkTaskAttribute) == nullptr) continue;
    update->SetTaskName(entry.handle, entry.name);
    update->SetTaskCallback(entry.handle, entry.callback);
    if (auto* data = static_cast<LinkTaskData*>(GetTaskHandleData(entry.handle))) data->link = this;
  }
}

void CharaSelectLink::ReleaseTasks() {
  ReleaseTaskHandle(&receiveTask_);
  ReleaseTaskHandle(&sendTask_);
  tasksCreated_ = 0;
}

CharaSelectLink* CharaSelectLink::LinkOf(TaskHandle* handle) {
  auto* data = static_cast<LinkTaskData*>(GetTaskHandleData(handle));
  return data != nullptr ? data->link : nullptr;
}

void CharaSelectLink::ReceiveTask(TaskHandle* handle) {
  CharaSelectLink* link = LinkOf(handle);
  if (link == nullptr) return;
  // The loop drains the channel until ReceiveOne returns 0 (no channel, no message or a bad
  // block). The remote block therefore ends as the last whole block read this frame.
  while (link->ReceiveOne()) {
  }
}

void CharaSelectLink::SendTask(TaskHandle* handle) {
  if (CharaSelectLink* link = LinkOf(handle)) link->Send();
}

// A message of another size is taken and dropped; it ends this frame's reading.
int32_t CharaSelectLink::ReceiveOne() {
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelSelect);
  if (channel == nullptr) return 0;
  LanChannelMessage message{};
  if (!channel->Receive(&message)) return 0;
  if (!ReadCharaSelectBlock(message.data, message.size, &remote_)) return 0;
  // Bit 0 stays set from the first good block until Init, and HasReceived reads it.
  received_ |= 1;
  return 1;
}

// Send results are not looked at: a lost block is replaced by the next frame's.
void CharaSelectLink::Send() {
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelSelect);
  if (channel == nullptr) return;
  // The message points into local_, so what gets sent is whatever the screen last wrote there. The
  // send sort key is larger than the receive key.
  outgoing_.size = kCharaSelectBlockSize;
  outgoing_.data = reinterpret_cast<const uint8_t*>(&local_);
  channel->SendToPeer(outgoing_, 1);
}
