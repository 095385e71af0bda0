#include "scene/attract/BootTypeX.h"

#include <cstdio>

#include "arcade/overlay/ArcadeOverlay.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "framework/Application.h"
#include "net/lan/LanConnection.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/attract/BootServices.h"

namespace {

constexpr int32_t kTextX = 32;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kOwnLine = 0xFF40FFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int32_t kNoLan = 2;

constexpr char kVersion[] = "1.0";
constexpr char kEdition[] = "STD";
constexpr char kDone[] = "... Done";
constexpr char kAddressLine[] = "Address resolution ";
constexpr char kSearchLine[] = "Searching Master ";

// The reconnect task lives in the scene manager's update list, beyond the boot scene.
constexpr uint32_t kReconnectGroup = 8;
constexpr uint32_t kReconnectAttribute = 8;

enum ReconnectState : int32_t { kWatch = 0, kCounting = 1, kWaitOffline = 2, kDoneReconnect = 3 };

// A line of the boot screen.
void Line(int32_t y, const char* text, uint32_t colour) {
  GetBootServices().drawLine(kTextX, y, text, colour);
}

// "<label>" and the first k characters of "... Done", k cycling every 40 frames; the whole
// "... Done" once the step is over.
void ProgressLine(int32_t y, const char* label, bool done, int32_t frame) {
  char text[64];
  if (done) {
    std::snprintf(text, sizeof text, "%s%s", label, kDone);
  } else {
    const int32_t k = (frame / 10) % 4;
    std::snprintf(text, sizeof text, "%s%.*s", label, k, kDone);
  }
  Line(y, text, kWhite);
}

SceneTaskData* TaskData(TaskHandle* handle) { return GetSceneTaskData(handle); }

}  // namespace

const BootTypeX::StepEntry BootTypeX::kSteps[kStepCount] = {
    {nullptr, &BootTypeX::CheckIoBoards, nullptr},
    {nullptr, nullptr, &BootTypeX::DrawError},
    {nullptr, &BootTypeX::AfterVersion, &BootTypeX::DrawVersion},
    {nullptr, nullptr, nullptr},
    {nullptr, &BootTypeX::WaitLanSetup, &BootTypeX::DrawLanSetup},
    {&BootTypeX::StartMasterSearch, &BootTypeX::SearchMaster, &BootTypeX::DrawPeers},
    {nullptr, &BootTypeX::Finish, nullptr},
};

BootTypeX::BootTypeX(const SceneFactoryRecord& record) : Scene(record.owner) {}

bool BootTypeX::IsIoConfigurationValid(int32_t a, int32_t b, int32_t peerType) {
  if (a == 0 || a > 2 || b > 2) return false;
  if (b > 0 && a != b) return false;
  if (peerType != kNoLan && (a > 1 || b > 1)) return false;
  return true;
}

char BootTypeX::GroupLetter(int32_t group) {
  if (group < 0) return 'A';
  if (group > 7) return 'I';
  return static_cast<char>('A' + group);
}

const char* BootTypeX::ErrorText(int32_t error) {
  switch (error) {
    case kErrorSetup: return "Network setup error.";
    case kErrorAnotherMaster: return "Another master found.";
    case kErrorNoMaster: return "Master not found.";
    default: return "";
  }
}

// The overlay is switched on (ticker reset, coin status hidden) for the screens that follow.
void BootTypeX::Load() {
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) overlay->SetEnabled(1);
}

void BootTypeX::Start() {
  ReportKind(kSceneKindBoot);
  Application::Instance().SetAspectMode(0);
  Application::Instance().SetClearColor(kOpaqueBlack);
  step_ = 0;
  error_ = kErrorNone;
  AddUpdateTask("BOOT update", &BootTypeX::UpdateTask, 8, 0);
  AddRenderTask("BOOT render", &BootTypeX::RenderTask, 8, 0);
  GoToStep(0);
}

void BootTypeX::GoToStep(int32_t step) {
  step_ = step;
  if (SceneTaskData* data = TaskData(&updateTask_)) data->words[0] = 0;
  if (SceneTaskData* data = TaskData(&renderTask_)) data->words[0] = 0;
}

// The boot stops at its error; the log names it too, for a cabinet run without a screen.
void BootTypeX::Fail(int32_t error) {
  char line[96];
  std::snprintf(line, sizeof line, "boot: %s The boot stops here.\n", ErrorText(error));
  platform::OutputDebugString(line);
  error_ = error;
  GoToStep(1);
}

// A step's first frame runs its enter function only; its update starts on the second frame.
void BootTypeX::UpdateTask(TaskHandle* handle) {
  SceneTaskData* data = TaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& boot = static_cast<BootTypeX&>(*data->scene);
  const int32_t n = data->words[0];
  data->words[0] = n + 1;
  const StepEntry& entry = kSteps[boot.step_];
  if (n == 0) {
    if (entry.enter != nullptr) entry.enter(boot);
  } else if (entry.update != nullptr) {
    entry.update(boot, n);
  }
}

void BootTypeX::RenderTask(TaskHandle* handle) {
  SceneTaskData* data = TaskData(handle);
  if (data == nullptr || data->scene == nullptr) return;
  auto& boot = static_cast<BootTypeX&>(*data->scene);
  const int32_t n = data->words[0];
  data->words[0] = n + 1;
  const int32_t current = boot.step_;
  for (int32_t i = 0; i < kStepCount && i <= current; ++i) {
    if (kSteps[i].render != nullptr) kSteps[i].render(boot, n, current);
  }
}

// A wrong board set-up suspends the game with the configuration error; the error screen is the
// arcade system's, and the boot goes no further.
void BootTypeX::CheckIoBoards(BootTypeX& boot, int32_t /*frame*/) {
  const BootServices& services = GetBootServices();
  if (!IsIoConfigurationValid(services.switchCoinBoards(), services.cardReaders(),
                              services.peerType())) {
    services.suspend(kIoConfigurationError);
    SetTaskHandleCallback(&boot.updateTask_, nullptr);
    return;
  }
  // A session left from before a resume is cleared.
  if (MatchSession* session = services.session()) session->Stop();
  boot.GoToStep(2);
}

void BootTypeX::AfterVersion(BootTypeX& boot, int32_t /*frame*/) {
  boot.GoToStep(GameContext::Instance().lanPlay != 0 ? 4 : 6);
}

// The address is asked for every 600 frames; once there is one the session starts and the
// search follows. A link that goes down, or 5400 frames without an address, fall back to the
// loopback address and begin a new period.
void BootTypeX::WaitLanSetup(BootTypeX& boot, int32_t frame) {
  const BootServices& services = GetBootServices();
  NetworkSystem* network = services.network();
  MatchSession* session = services.session();
  if (network == nullptr || session == nullptr) return;
  if (frame % kAddressPeriod == 1) {
    LanAddress address;
    if (network->GetLocalAddress(&address) != 0) {
      const GameContext& context = GameContext::Instance();
      MatchSessionParams params{};
      params.groupId = context.groupId;
      params.peerType = context.isMaster != 0 ? kLanPeerMaster : kLanPeerSlave;
      params.matchType = context.matchType == 1 ? kLanCrossGroup : kLanInGroup;
      params.updateList = boot.owner_ != nullptr ? boot.owner_->GetTaskGroup(0) : nullptr;
      params.renderList = boot.owner_ != nullptr ? boot.owner_->GetTaskGroup(1) : nullptr;
      session->Start(params);
      if (session->GetRole() != nullptr) {
        boot.GoToStep(5);
        return;
      }
      // The address is known, yet the session found no host: its LAN port on that address is
      // taken (another cabinet on this machine, most likely). Waiting for another address
      // would not mend that; the operator is told at once.
      boot.Fail(kErrorSetup);
      return;
    }
  }
  if (frame <= kAddressGiveUp && network->GetLinkState() != kLanLinkDown) return;
  network->UseLoopback();
  if (SceneTaskData* data = TaskData(&boot.updateTask_)) data->words[0] = 1;
}

void BootTypeX::StartMasterSearch(BootTypeX& boot) {
  MatchSession* session = GetBootServices().session();
  MatchRole* role = session != nullptr ? session->GetRole() : nullptr;
  if (role == nullptr) {
    boot.Fail(kErrorSetup);
    return;
  }
  role->Start();
}

void BootTypeX::SearchMaster(BootTypeX& boot, int32_t /*frame*/) {
  MatchSession* session = GetBootServices().session();
  MatchRole* role = session != nullptr ? session->GetRole() : nullptr;
  if (role == nullptr || role->GetState() == 1) return;
  switch (role->GetResult()) {
    case kRoleEstablished: boot.GoToStep(6); break;
    case kRoleMasterNotFound: boot.Fail(kErrorNoMaster); break;
    case kRoleAnotherMaster: boot.Fail(kErrorAnotherMaster); break;
    default: boot.Fail(kErrorSetup); break;
  }
}

void BootTypeX::Finish(BootTypeX& boot, int32_t frame) {
  if (frame < kFinishFrames) return;
  SceneManager* manager = boot.owner_;
  if (manager != nullptr) {
    manager->Request(kSceneWarning, 0, 0);
    manager->ActivateNext();
  }
  const BootServices& services = GetBootServices();
  if (GameContext::Instance().networkServiceEnabled != 0) {
    services.nesysConnect();
    boot.StartNesysReconnect();
  }
  services.startIntrusionDetect(manager);
  SetTaskHandleCallback(&boot.updateTask_, nullptr);
}

// A reconnect task of an earlier boot is removed first, so there is never more than one.
void BootTypeX::StartNesysReconnect() {
  TaskList* list = owner_ != nullptr ? owner_->GetTaskGroup(0) : nullptr;
  if (list == nullptr) return;
  list->ReleaseTasksByMask(kScenePauseGroups, kReconnectAttribute, TaskMatchMode::kAllAttributes);
  TaskHandle task = nullptr;
  if (list->AddTask(&task, kSceneUpdateSortKey, kReconnectGroup, kReconnectAttribute) == nullptr) {
    return;
  }
  SetTaskHandleCallback(&task, &BootTypeX::NesysReconnectTask);
  SetTaskHandleName(&task, "NESYS RECONNECT");
  if (SceneTaskData* data = TaskData(&task)) *data = SceneTaskData{nullptr, {}};
}

// One connection attempt that stays in the connecting state for 600 frames is cut and tried
// once more; after that, or once an attempt leaves the connecting state by itself, the task ends.
void BootTypeX::NesysReconnectTask(TaskHandle* handle) {
  SceneTaskData* data = TaskData(handle);
  if (data == nullptr) return;
  int32_t& counter = data->words[0];
  int32_t& state = data->words[1];
  const BootServices& services = GetBootServices();
  const int32_t s = services.nesysState();
  switch (state) {
    case kWatch:
      if (s == 2) {
        state = kCounting;
        counter = kNesysReconnectFrames;
      }
      break;
    case kCounting:
      if (s != 2) {
        state = kDoneReconnect;
      } else if (--counter == 0) {
        services.nesysDisconnect();
        state = kWaitOffline;
      }
      break;
    case kWaitOffline:
      if (s == 0) {
        services.nesysConnect();
        state = kDoneReconnect;
      }
      break;
    default:
      ReleaseTaskHandle(handle);
      break;
  }
}

void BootTypeX::DrawError(BootTypeX& boot, int32_t /*frame*/, int32_t currentStep) {
  if (currentStep != 1) return;
  Line(52, ErrorText(boot.error_), kRed);
}

void BootTypeX::DrawVersion(BootTypeX& /*boot*/, int32_t /*frame*/, int32_t /*currentStep*/) {
  char text[64];
  std::snprintf(text, sizeof text, "Version    : %s (%s)", kVersion, kEdition);
  Line(32, text, kWhite);
}

void BootTypeX::DrawLanSetup(BootTypeX& /*boot*/, int32_t frame, int32_t currentStep) {
  const GameContext& context = GameContext::Instance();
  if (context.lanPlay == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "Peer type  : %s", context.isMaster != 0 ? "MASTER" : "SLAVE");
  Line(92, text, kWhite);
  std::snprintf(text, sizeof text, "Match type : %s",
                context.matchType == 1 ? "CROSS-GROUP" : "IN-GROUP");
  Line(112, text, kWhite);
  std::snprintf(text, sizeof text, "Group ID   : %c", GroupLetter(context.groupId));
  Line(132, text, kWhite);
  ProgressLine(172, kAddressLine, currentStep != 4, frame);
}

// The search line, and once the group is joined one line per connected member (the cabinet's
// own line in cyan); a member without a live connection leaves its line empty.
void BootTypeX::DrawPeers(BootTypeX& /*boot*/, int32_t frame, int32_t currentStep) {
  if (GameContext::Instance().lanPlay == 0) return;
  ProgressLine(192, kSearchLine, currentStep >= 6, frame);
  if (currentStep < 6) return;
  MatchSession* session = GetBootServices().session();
  MatchRole* role = session != nullptr ? session->GetRole() : nullptr;
  if (role == nullptr || role->GetResult() != kRoleEstablished) return;
  Line(220, "Group Peer(s)", kWhite);
  const MatchMember* own = session->GetHostMember();
  for (int32_t i = 0; i < session->GetMemberCount(); ++i) {
    const MatchMember* member = session->GetMember(i);
    const LanConnection* connection = member != nullptr ? member->GetConnection() : nullptr;
    if (connection == nullptr || connection->GetState() != kLanConnected) continue;
    char text[96];
    std::snprintf(text, sizeof text, "%-15s : (%c) %s", connection->GetAddress()->text,
                  GroupLetter(member->GetGroup()), member->GetName());
    Line(240 + 20 * i, text, member == own ? kOwnLine : kWhite);
  }
}
