/*
 * Runs the battle camera as tasks in update list 0. "CAM MAIN" first moves the follow camera,
 * which frames every pair of characters and zooms out with their spread. It then blends in a
 * scripted camera that has been set for this frame, adds the shake offset gathered since the last
 * run, and builds the active camera's matrices. Start must come before any update. Stop releases
 * both the main task and the running shakes. The three cameras are owned by the module from
 * construction to destruction.
 */
#include "battle/modules/BattleCamera.h"

#include <cmath>
#include <new>

#include "battle/BattleSystem.h"
#include "battle/chara/Character.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "framework/Application.h"
#include "graphics/model/Motion.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/view/Camera.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTan20Degrees = 0.36397023f;
constexpr float kWideAspect = 16.0f / 9.0f;
constexpr float kSpanNear = 2.5f;  // closer than this the camera does not zoom out
constexpr float kSpanFar = 5.0f;
constexpr float kBaseDistance = 4.0f;
constexpr float kZoomDistance = 0.5f;
constexpr float kSlowMotionPull = 0.7f;
constexpr float kHalfScreen = 2.5f;
constexpr float kScriptedEyeLimit = 8.0f;
constexpr float kCloseUpLimit = 0.75f;
constexpr Fixed kDefaultShakeFrames = 8 << 16;
constexpr float kDefaultShakeAmplitude = 0.1f;
// 65536 / (2 x pi): one full turn is 65536 angle units.
constexpr float kRadiansToUnits = 10430.378f;
constexpr float kUnitsToRadians = 2.0f * kPi / 65536.0f;

BattleSystem& Battle() { return BattleSystem::Instance(); }

// The screen's aspect; before the first frame has measured it, the wide screen's.
float ScreenAspect() {
  const float aspect = Application::Instance().GetAspectRatio();
  return aspect > 0.0f ? aspect : kWideAspect;
}

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Radians to 16-bit angle units, rounded half away from zero, modulo one turn.
int32_t AngleUnits(float radians) {
  const float units = radians * kRadiansToUnits;
  // Example: 1.0 radian gives 10430.378 units, which rounds to 10430. The value -0.5 rounds to -1.
  const double rounded = units >= 0.0f ? std::floor(units + 0.5) : -std::floor(-units + 0.5);
  return static_cast<int32_t>(static_cast<int64_t>(rounded) & 0xFFFF);
}

float Approach(float from, float to, float fraction) { return from + (to - from) * fraction; }

TaskList* UpdateList() { return Battle().GetTaskList(0); }

}  // namespace

float BattleCameraFieldOfView(float aspect) {
  if (aspect <= 0.0f) aspect = kWideAspect;
  // At 16:9 this gives 40 degrees. At 4:3 the tangent becomes 0.485, which gives about 51.8
  // degrees, so the horizontal view stays the same.
  return 2.0f * AtanF(kTan20Degrees * kWideAspect / aspect);
}

BattleModule* BattleCamera::Create() { return new (std::nothrow) BattleCamera(); }

BattleCamera::BattleCamera() {
  Mat44Identity(viewProjection_);
  // Any of the three may be null after a failed allocation, and every use below checks for that.
  follow_ = new (std::nothrow) Camera();
  scripted_ = new (std::nothrow) Camera();
  blended_ = new (std::nothrow) Camera();
}

BattleCamera::~BattleCamera() {
  for (Camera** camera : {&follow_, &scripted_, &blended_}) {
    delete *camera;
    *camera = nullptr;
  }
  active_ = nullptr;
}

// Without a setup there is no active camera; the three cameras stay owned by the module (they
// are freed by its destructor), and "CAM MAIN" only refreshes the follow camera.
void BattleCamera::Reset(int32_t withSetup) {
  Mat44Identity(viewProjection_);
  shakeOffset_ = Vec4{0, 0, 0, 0};
  detached_ = withSetup == 0;
  // A started round without a setup leaves no active camera. UpdateCameraMatrices then gives
  // identity matrices and GetEyeAndInterest writes nothing.
  active_ = detached_ ? nullptr : follow_;
  if (!detached_) {
    const float aspect = ScreenAspect();
    for (Camera* camera : {follow_, scripted_, blended_}) {
      if (camera == nullptr) continue;
      camera->frustum.aspect = aspect;
      camera->frustum.fov = BattleCameraFieldOfView(aspect);
      camera->dirty |= kCameraViewDirty | kCameraProjectionDirty;
    }
  }
  scriptedSet_ = 0;
  // The first follow update after a reset places the camera directly instead of easing in from its
  // old pose.
  snap_ = 1;
  scriptedWeight_ = 1.0f;
}

void BattleCamera::Start(const RoundStartInfo* info) {
  Reset(info != nullptr && info->setup != nullptr ? 1 : 0);
  TaskList* list = UpdateList();
  if (list == nullptr) return;
  // If the task cannot be added, the camera is never updated this round.
  if (list->AddTask(&mainTask_, kKeyCameraMain, kCameraTaskGroup, kCameraTaskAttributes)) {
    list->SetTaskName(&mainTask_, "CAM MAIN");
    list->SetTaskCallback(&mainTask_, &MainTask);
    // The first word of the task data holds this module, and MainTask reads it back from there.
    if (void** slot = static_cast<void**>(list->GetTaskData(&mainTask_))) *slot = this;
  }
}

void BattleCamera::Stop() {
  if (TaskList* list = UpdateList()) {
    // Both "CAM MAIN" and "CAM SHAKE" are added to group 4 with attributes 0x801. This release by
    // the 0x800 bit therefore ends the main task and every running shake.
    list->ReleaseTasksByMask(kCameraTaskGroup, 0x800, TaskMatchMode::kAnyAttribute);
  }
  mainTask_ = nullptr;
}

void BattleCamera::Notify(int32_t event, intptr_t a, void*) {
  // The event's integer argument carries the address of the shake request.
  if (event != kCameraEventShake || a == 0) return;
  StartShake(reinterpret_cast<const CameraShakeRequest*>(a));
}

// ---- follow camera ----

void BattleCamera::UpdateFollowCamera() {
  if (follow_ == nullptr) return;
  BattleSystem& battle = Battle();
  const int32_t phase = battle.GetPhase();
  // Before the fight and after the decided match (except idle), the camera jumps instead of
  // easing, and it frames world positions instead of focus points.
  const bool snapPhase = phase < kPhaseFight || (phase > kPhaseMatchDrawOrLoss && phase != kPhaseIdle);
  if (snapPhase) snap_ = 1;
  const bool slow = battle.IsAnySlowMotion() != 0;

  const int32_t count = battle.GetPlayerCount();
  // Starting at kSpanNear keeps zoom in [0, 1]. Example: characters 3.75 apart give zoom 0.5 and a
  // distance of 4.25. In slow motion f is 0.85, and the distance pulls in to about 3.61.
  float spanX = kSpanNear;
  float spanY = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    Character* a = battle.GetCharacter(i);
    if (a == nullptr) continue;
    const Vec4& pa = snapPhase ? *a->GetWorldPosition() : *a->GetFocusPoint();
    for (int32_t j = i + 1; j < count; ++j) {
      Character* b = battle.GetCharacter(j);
      if (b == nullptr) continue;
      const Vec4& pb = snapPhase ? *b->GetWorldPosition() : *b->GetFocusPoint();
      spanX = std::fmax(spanX, std::fabs(pa.x - pb.x));
      spanY = std::fmax(spanY, std::fabs(pa.y - pb.y));
    }
  }
  if (spanX > kSpanFar) spanX = kSpanFar;
  const float zoom = (spanX - kSpanNear) / (kSpanFar - kSpanNear);
  const float k = slow ? kSlowMotionPull : 1.0f;
  const float f = (1.0f - k) * zoom + k;
  const float distance = (kBaseDistance + kZoomDistance * zoom) * f;

  const float aspect = ScreenAspect();
  // The horizontal field of a 40-degree vertical view at 16:9 stays fixed, and the vertical field
  // is derived from it for the current aspect.
  const float hfov = 2.0f * AtanF(kTan20Degrees * kWideAspect);
  const float vfov = 2.0f * AtanF(TanF(hfov / 2.0f) / aspect);

  Vec4 centre = *battle.GetCameraCentre();
  if (slow) {
    // s sums the slow-motion players' offsets from the centre in half-screens, clamped to one. The
    // vertical centre moves toward a slow player's focus, more when the characters are close. When
    // several players are slow, the last one decides.
    float s = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
      Character* c = battle.GetCharacter(i);
      if (c == nullptr || !battle.IsPlayerSlowMotion(i)) continue;
      const Vec4& focus = *c->GetFocusPoint();
      s += (focus.x - centre.x) / kHalfScreen;
    }
    s = Clamp(s, -1.0f, 1.0f);
    for (int32_t i = 0; i < count; ++i) {
      Character* c = battle.GetCharacter(i);
      if (c == nullptr || !battle.IsPlayerSlowMotion(i)) continue;
      const Vec4& focus = *c->GetFocusPoint();
      centre.y = focus.y + (centre.y - focus.y) * zoom;
    }
    centre.x += kHalfScreen * s * f * 0.5f;
  }

  Vec4 interest = centre;
  // The interest rises with distance and the eye sits 0.25 below it. When the characters are
  // close, a vertical spread pushes the eye further back.
  interest.y += distance * 0.3125f;
  Vec4 eye = interest;
  eye.y -= 0.25f;
  eye.z = centre.z - (distance + 0.5f * (1.0f - zoom) * spanY);

  if (slow) {
    // In slow motion the view is shifted so that its estimated half-width stays within kHalfScreen
    // of the base position.
    const float w = kHalfScreen * 0.2222222f * std::fabs(centre.z - eye.z);
    const float e = interest.x - battle.GetBasePosition()->x;
    if (w + std::fabs(e) > kHalfScreen) {
      const float shift = e > 0.0f ? kHalfScreen - (w + e) : -kHalfScreen - (e - w);
      interest.x += shift;
      eye.x += shift;
    }
  }

  Camera& camera = *follow_;
  if (snap_ != 0) {
    camera.eye = eye;
    camera.interest = interest;
    camera.roll = 0.0f;
    camera.frustum.fov = vfov;
    snap_ = 0;
  } else {
    // A wide spread follows faster. At zoom 0, ka is 0.02 and the eye height eases by 0.0375 per
    // frame. At zoom 1, ka is 0.4 and the interest's x and z reach their targets at once.
    const float a = Clamp(1.0f - (1.0f - zoom) * 0.95f, 0.0f, 1.0f);
    const float b = Clamp(1.0f - (1.0f - zoom) * 0.85f, 0.0f, 1.0f);
    const float ka = a * 0.4f;
    camera.eye.x = Approach(camera.eye.x, eye.x, ka);
    camera.eye.z = Approach(camera.eye.z, eye.z, ka);
    camera.eye.y = Approach(camera.eye.y, eye.y, b * 0.25f);
    camera.interest.x = Approach(camera.interest.x, interest.x, a);
    camera.interest.z = Approach(camera.interest.z, interest.z, a);
    camera.interest.y = Approach(camera.interest.y, interest.y, b);

    // The camera tilts by up to 30 degrees as the line of sight turns sideways, toward the side
    // opposite to the sight's x.
    Vec4 sight = {camera.interest.x - camera.eye.x, 0.0f, camera.interest.z - camera.eye.z, 0.0f};
    Vec4Normalize(sight, sight);
    const float c = Clamp(sight.z, 0.0f, 1.0f);
    float rollTarget = (1.0f - c) * (30.0f * kPi / 180.0f);
    if (sight.x > 0.0f) rollTarget = -rollTarget;

    const int32_t rollNow = AngleUnits(camera.roll);
    int32_t rollDelta = (AngleUnits(rollTarget) - rollNow) & 0xFFFF;
    // The difference is wrapped to the shorter way round. Going from 0xFF00 to 0x0100 gives +0x200
    // rather than -0xFE00.
    if (rollDelta > 0x8000) rollDelta -= 0x10000;
    const int32_t rollUnits = (rollNow + static_cast<int32_t>(static_cast<float>(rollDelta) * ka)) & 0xFFFF;
    const int32_t fovNow = AngleUnits(camera.frustum.fov);
    const int32_t fovUnits =
        (fovNow + static_cast<int32_t>(static_cast<float>(AngleUnits(vfov) - fovNow) * ka)) & 0xFFFF;
    camera.roll = static_cast<float>(rollUnits) * kUnitsToRadians;
    camera.frustum.fov = static_cast<float>(fovUnits) * kUnitsToRadians;
  }
  camera.dirty |= kCameraViewDirty | kCameraProjectionDirty;
  // A module without a setup keeps a null active camera even while the follow camera moves.
  if (!detached_) active_ = follow_;
}

// ---- scripted camera ----

void BattleCamera::SetScriptedCamera(const Motion* motion, const Mat44* placement, int32_t mirror,
                                     float weight) {
  if (scripted_ == nullptr) return;
  Camera& camera = *scripted_;
  // The pose holds for one frame only, because Update clears scriptedSet_ after blending. Scripts
  // must therefore set it every frame.
  camera.ApplyMotion(motion);
  if (placement != nullptr) {
    TransformPoint4(*placement, camera.eye, camera.eye);
    TransformPoint4(*placement, camera.interest, camera.interest);
  }
  // Mirroring reflects the pose across x = 0, which means both points and the roll change sign.
  if (mirror == 1) {
    camera.eye.x = -camera.eye.x;
    camera.interest.x = -camera.interest.x;
    camera.roll = -camera.roll;
  }
  camera.dirty |= kCameraViewDirty;
  scriptedSet_ = 1;
  scriptedWeight_ = weight;
}

float BattleCamera::NearestCharacterDistance(const Vec4& eye) const {
  Character* a = Battle().GetCharacter(0);
  Character* b = Battle().GetCharacter(1);
  // Only players 0 and 1 are measured. A result of -1 means one of them is missing, and the
  // close-up test below then fails.
  if (a == nullptr || b == nullptr) return -1.0f;
  const float da = Vec3Distance(eye, *a->GetPointPosition(kPointCameraDistance));
  const float db = Vec3Distance(eye, *b->GetPointPosition(kPointCameraDistance));
  return da < db ? da : db;
}

void BattleCamera::BlendScriptedCamera(float* level) {
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  if (scriptedSet_ == 0 || detached_ || follow_ == nullptr || scripted_ == nullptr || blended_ == nullptr) {
    post.scriptedCamera = 0;
    post.closeUpCamera = 0;
    *level = 1.0f;
    return;
  }
  // The scripted eye is kept within 8 units of x = 0.
  scripted_->eye.x = Clamp(scripted_->eye.x, -kScriptedEyeLimit, kScriptedEyeLimit);
  scripted_->dirty |= kCameraViewDirty;
  blended_->Interpolate(*follow_, *scripted_, scriptedWeight_);
  blended_->dirty |= kCameraViewDirty | kCameraProjectionDirty;
  active_ = blended_;
  *level = 1.0f - scriptedWeight_;
  post.scriptedCamera = 1;
  const float fov = active_->frustum.fov;
  const float d = NearestCharacterDistance(active_->eye);
  // The half-height of the view at the nearest character decides the close-up. Example: at 40
  // degrees and 2 units away it is 0.728, which is at most 0.75, so it counts as a close-up.
  post.closeUpCamera = (d >= 0.0f && fov > 0.0f && TanF(fov / 2.0f) * d <= kCloseUpLimit) ? 1 : 0;
}

// ---- "CAM MAIN" ----

void BattleCamera::Update() {
  UpdateFollowCamera();
  float level = 1.0f;
  BlendScriptedCamera(&level);
  // The motion blur's group words: a scripted camera blurs by velocity only.
  PostEffectParams& params = PostEffectRenderer::Instance().params;
  params.blurMode = scriptedSet_ != 0 ? 0 : 1;
  params.blurParams[0].y = 1.0f;
  params.blurParams[1].y = 1.0f;
  scriptedSet_ = 0;

  const float aspect = ScreenAspect();
  for (Camera* camera : {follow_, scripted_, blended_}) {
    if (camera == nullptr) continue;
    camera->frustum.aspect = aspect;
    camera->dirty |= kCameraViewDirty | kCameraProjectionDirty;
  }
  if (active_ == nullptr) return;
  // The offset gathered since the last update moves the active camera's eye and interest together
  // and is then cleared, so each shake contributes to one frame only.
  Vec4AddInPlace(active_->eye, Vec4{shakeOffset_.x, shakeOffset_.y, shakeOffset_.z, 0.0f});
  Vec4AddInPlace(active_->interest, Vec4{shakeOffset_.x, shakeOffset_.y, shakeOffset_.z, 0.0f});
  active_->dirty |= kCameraViewDirty;
  shakeOffset_ = Vec4{0, 0, 0, 0};
  // The effect factor receives the level computed by the blend, which is 1 without a scripted
  // camera.
  Battle().SetEffectFactorA(level);
  if (active_->dirty & kCameraProjectionDirty) active_->UpdateProjection();
  if (active_->dirty & kCameraViewDirty) active_->UpdateView();
  // This keeps the combined view and projection of the active camera, which GetViewProjection
  // returns.
  Mat44Multiply(viewProjection_, active_->view, active_->projection);
}

void BattleCamera::UpdateCameraMatrices(Mat44* view, Mat44* projection) {
  if (active_ == nullptr) {
    Mat44Identity(*view);
    Mat44Identity(*projection);
    return;
  }
  // Matrices that have gone stale are rebuilt before they are copied out.
  if (active_->dirty & kCameraProjectionDirty) active_->UpdateProjection();
  if (active_->dirty & kCameraViewDirty) active_->UpdateView();
  *view = active_->view;
  *projection = active_->projection;
}

void BattleCamera::GetEyeAndInterest(Vec4* eye, Vec4* interest) {
  // Without an active camera both outputs are left unchanged.
  if (active_ == nullptr) return;
  *eye = active_->eye;
  *interest = active_->interest;
}

void BattleCamera::MainTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr && *data != nullptr) static_cast<BattleCamera*>(*data)->Update();
}

// ---- shakes ----

CameraShakeData* BattleCamera::StartShake(const CameraShakeRequest* request) {
  TaskList* list = UpdateList();
  if (list == nullptr || request == nullptr) return nullptr;
  TaskHandle task = nullptr;
  if (!list->AddTask(&task, kKeyCameraMain, kCameraTaskGroup, kCameraTaskAttributes)) return nullptr;
  list->SetTaskName(&task, "CAM SHAKE");
  list->SetTaskCallback(&task, &ShakeTask);
  CameraShakeData* data = GetTaskDataAs<CameraShakeData>(list, &task);
  if (data == nullptr) {
    list->ReleaseTask(&task);
    return nullptr;
  }
  data->owner = this;
  data->elapsed = 0;
  data->toggle = 0;
  // The frame count is stored in 16.16. A count of zero or less means 8 frames.
  data->duration = request->frames > 0 ? static_cast<Fixed>(request->frames) << 16 : kDefaultShakeFrames;
  // Amplitudes are given in hundredths, so 25 means 0.25 units.
  for (int32_t i = 0; i < 3; ++i) data->amplitude[i] = static_cast<float>(request->amplitude[i]) * 0.01f;
  // A request with all amplitudes zero shakes vertically by 0.1.
  if (request->amplitude[0] == 0 && request->amplitude[1] == 0 && request->amplitude[2] == 0) {
    data->amplitude[1] = kDefaultShakeAmplitude;
  }
  return data;
}

void BattleCamera::ShakeTask(TaskHandle* handle) {
  CameraShakeData* data = static_cast<CameraShakeData*>(GetTaskHandleData(handle));
  if (data == nullptr || data->owner == nullptr) return;
  BattleSystem& battle = Battle();
  Fixed step = 0;
  battle.GetPlayerFrameStep(&step, -1);
  if (!battle.IsAnySlowMotion() && step > 0) {
    // The cosine falls from 1 to 0 over the duration, and its sign flips on each frame that moves
    // the camera. Example: halfway through, an amplitude of 0.1 gives plus or minus 0.0707.
    const float t = static_cast<float>(data->elapsed) / static_cast<float>(data->duration);
    float c = CosF(t * kPi / 2.0f);
    if (data->toggle == 1) c = -c;
    data->toggle ^= 1;
    data->owner->AddShakeOffset(
        Vec4{data->amplitude[0] * c, data->amplitude[1] * c, data->amplitude[2] * c, 0.0f});
  }
  // A zero step does not advance the shake, so a paused battle holds it where it is.
  data->elapsed += step;
  // When the duration is over, the task releases itself.
  if (data->elapsed >= data->duration) ReleaseTaskHandle(handle);
}
