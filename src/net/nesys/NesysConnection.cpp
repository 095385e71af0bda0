#include "net/nesys/NesysConnection.h"

#include <cstdio>

#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysNetCardService.h"
#include "net/nesys/NesysRankingChain.h"
#include "platform/system/DebugOutput.h"

namespace {

NesysRankingChain* g_chain = nullptr;
NesysNetCardService g_cardService;

const char* StateName(int32_t state) {
  switch (state) {
    case kNesysOnline: return "online";
    case kNesysConnecting: return "connecting";
    case kNesysError: return "unreachable, playing offline";
    case kNesysTerminating: return "closing";
    default: return "offline";
  }
}

}  // namespace

NesysConnection& NesysConnection::Instance() {
  static NesysConnection connection;
  return connection;
}

void NesysConnection::Start(int32_t (*thresholdRows)[5]) {
  if (started_) return;
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (adapter.Start() != kOk) return;
  g_chain = new NesysRankingChain(adapter, thresholdRows);
  if (g_chain != nullptr) adapter.AddListener(g_chain);
  NetCardUpdate::SetService(&g_cardService);
  adapter.Connect();
  framesInState_ = 0;
  lastState_ = -1;
  saidState_ = -1;
  lossSaid_ = false;
  retrying_ = false;
  started_ = true;
  suspended_ = false;
}

// A connection that neither comes up nor fails within the retry time is dropped; once offline
// it connects again, so a service started later, or restarted, is found.
void NesysConnection::Update() {
  if (!started_) return;
  NesysAdapter& adapter = NesysAdapter::Instance();
  adapter.Update();
  const int32_t state = adapter.GetState();
  if (state != lastState_) {
    NoteState(state);
    lastState_ = state;
    framesInState_ = 0;
  }
  ++framesInState_;
  if (suspended_) return;
  if ((state == kNesysConnecting || state == kNesysError) && framesInState_ >= kRetryFrames) {
    adapter.Disconnect();
  } else if (state == kNesysOffline) {
    adapter.Connect();
  }
}

// A connection that was connecting or in error and goes to closing or offline while the cabinet
// is not suspended is being tried again (here, or by the boot screen). The retry's steps are not
// news: nothing is said until it ends online or in error, and a state is said only when it
// differs from the one said last, so a service that stays away is reported once. Once it has
// been said to be unreachable, nothing but its coming online is said: the test menu's closing of
// the connection and the new attempts after it (the game starts again at the boot) find the
// cabinet playing offline as before, so the loss is said again only after the service was
// online and was lost again.
void NesysConnection::NoteState(int32_t state) {
  const bool dropped = state == kNesysTerminating || state == kNesysOffline;
  if (!suspended_ && dropped && (lastState_ == kNesysConnecting || lastState_ == kNesysError)) {
    retrying_ = true;
  }
  if (retrying_) {
    if (state != kNesysOnline && state != kNesysError) return;
    retrying_ = false;
  }
  if (lossSaid_ && state != kNesysOnline) return;
  if (state == saidState_) return;
  char line[96];
  std::snprintf(line, sizeof(line), "network service: %s\n", StateName(state));
  platform::OutputDebugString(line);
  saidState_ = state;
  lossSaid_ = state == kNesysError;
}

void NesysConnection::Suspend() {
  if (!started_ || suspended_) return;
  NesysAdapter& adapter = NesysAdapter::Instance();
  adapter.Disconnect();
  if (g_chain != nullptr) adapter.RemoveListener(g_chain);
  suspended_ = true;
  retrying_ = false;
}

void NesysConnection::Resume() {
  if (!started_ || !suspended_) return;
  if (g_chain != nullptr) NesysAdapter::Instance().AddListener(g_chain);
  suspended_ = false;
}

void NesysConnection::Shutdown() {
  if (!started_) return;
  NesysAdapter& adapter = NesysAdapter::Instance();
  if (g_chain != nullptr) adapter.RemoveListener(g_chain);
  if (NetCardUpdate::GetService() == &g_cardService) NetCardUpdate::SetService(nullptr);
  adapter.Shutdown();
  delete g_chain;
  g_chain = nullptr;
  started_ = false;
}
