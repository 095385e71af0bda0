// "Camera": cameras made, moved and made current by scripts.
#include "graphics/model/Motion.h"
#include "graphics/render/Renderer.h"
#include "graphics/view/Camera.h"
#include "script/lib/ScriptLibSupport.h"

namespace {

// The camera at the given stack index, index 1 by default; null when that value is not a camera.
Camera* Arg(lua_State* state, int index = 1) {
  return static_cast<Camera*>(ScriptObjectArg(state, index, ScriptKind::kCamera));
}

// Cameras are freed through Camera::Delete; the same routine is the deleter handed over at
// creation.
void Destroy(void* camera) { static_cast<Camera*>(camera)->Delete(); }

int Create(lua_State* state) {
  // The new camera is handed to the script together with Destroy as its deleter.
  return ScriptReturnNew(state, new Camera, ScriptKind::kCamera, Destroy);
}

// A non-camera argument is ignored.
int Release(lua_State* state) {
  if (Camera* camera = Arg(state)) {
    ScriptUnregister(camera);
    camera->Delete();
  }
  return ScriptReturnNothing(state);
}

int Apply(lua_State* state) {
  Camera* camera = Arg(state);
  if (camera == nullptr) return ScriptReturnNothing(state);
  // View and projection are recomputed only when their dirty flags are set, so repeated Apply
  // calls on an unchanged camera cost no recomputation.
  if (camera->dirty & kCameraViewDirty) camera->UpdateView();
  if (camera->dirty & kCameraProjectionDirty) camera->UpdateProjection();
  GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  // The world matrix is reset to identity, and all matrices are flagged dirty after the view and
  // projection are copied in.
  Mat44Identity(params.world);
  params.view = camera->view;
  params.projection = camera->projection;
  params.matrixDirty |= kDirtyAllMatrices;
  return ScriptReturnNothing(state);
}

int AssignMotion(lua_State* state) {
  Camera* camera = Arg(state);
  const auto* motion = static_cast<const Motion*>(ScriptObjectArg(state, 2, ScriptKind::kMotion));
  if (camera != nullptr && motion != nullptr) camera->ApplyMotion(motion);
  return ScriptReturnNothing(state);
}

// Without a camera both getters give the renderer's fallback: the eye point of the view it draws
// with now (the translation of the view matrix's inverse), the one point the renderer keeps that
// stands for a camera.
Vec4 RendererEye() {
  Mat44 cameraWorld;
  Mat44Inverse(cameraWorld, Renderer::Instance().Core().shaderParams.view);
  // The eye point is the translation row of the inverted view matrix, with w set to 1.
  return Vec4{cameraWorld.m[3][0], cameraWorld.m[3][1], cameraWorld.m[3][2], 1};
}

int Point(lua_State* state, bool eye) {
  Camera* camera = Arg(state);
  // Without a camera, both the position and the interest getters return the renderer's eye.
  const Vec4 p = camera == nullptr ? RendererEye() : (eye ? camera->eye : camera->interest);
  const float values[3] = {p.x, p.y, p.z};
  return ScriptReturnNumbers(state, values, 3);
}
int GetPosition(lua_State* state) { return Point(state, true); }
int GetInterest(lua_State* state) { return Point(state, false); }

int GetRoll(lua_State* state) {
  Camera* camera = Arg(state);
  // Roll is stored scaled by kDegreesToRadians in SetRoll and read back scaled by
  // kRadiansToDegrees; without a camera it is 0.
  const float value = camera != nullptr ? camera->roll * kRadiansToDegrees : 0.0f;
  return ScriptReturnNumbers(state, &value, 1);
}

int GetFovY(lua_State* state) {
  Camera* camera = Arg(state);
  const float value = camera != nullptr ? camera->frustum.fov * kRadiansToDegrees : 0.0f;
  return ScriptReturnNumbers(state, &value, 1);
}

int GetAspect(lua_State* state) {
  Camera* camera = Arg(state);
  const float value = camera != nullptr ? camera->frustum.aspect : 0.0f;
  return ScriptReturnNumbers(state, &value, 1);
}

int GetClip(lua_State* state) {
  Camera* camera = Arg(state);
  // Near plane first, then far; both 0 without a camera.
  const float values[2] = {camera != nullptr ? camera->frustum.nearZ : 0.0f,
                           camera != nullptr ? camera->frustum.farZ : 0.0f};
  return ScriptReturnNumbers(state, values, 2);
}

int SetPoint(lua_State* state, bool eye) {
  if (Camera* camera = Arg(state)) {
    // Arguments 2 to 4 give x, y and z, and w is fixed at 1 to mark a point.
    const Vec4 p{ScriptNumber(state, 2), ScriptNumber(state, 3), ScriptNumber(state, 4), 1.0f};
    (eye ? camera->eye : camera->interest) = p;
    // Moving a point affects only the view; the projection is left untouched.
    camera->dirty |= kCameraViewDirty;
  }
  return ScriptReturnNothing(state);
}
int SetPosition(lua_State* state) { return SetPoint(state, true); }
int SetInterest(lua_State* state) { return SetPoint(state, false); }

int SetRoll(lua_State* state) {
  if (Camera* camera = Arg(state)) {
    camera->roll = ScriptNumber(state, 2) * kDegreesToRadians;
    camera->dirty |= kCameraViewDirty;
  }
  return ScriptReturnNothing(state);
}

int SetFovY(lua_State* state) {
  if (Camera* camera = Arg(state)) {
    camera->frustum.fov = ScriptNumber(state, 2) * kDegreesToRadians;
    // The field of view changes both the projection and the frustum, so both flags are set.
    camera->dirty |= kCameraProjectionDirty | kCameraFrustumDirty;
  }
  return ScriptReturnNothing(state);
}

int SetAspect(lua_State* state) {
  if (Camera* camera = Arg(state)) {
    camera->frustum.aspect = ScriptNumber(state, 2);
    camera->dirty |= kCameraProjectionDirty | kCameraFrustumDirty;
  }
  return ScriptReturnNothing(state);
}

int SetClip(lua_State* state) {
  if (Camera* camera = Arg(state)) {
    camera->frustum.nearZ = ScriptNumber(state, 2);
    camera->frustum.farZ = ScriptNumber(state, 3);
    // Near comes from argument 2 and far from argument 3.
    camera->dirty |= kCameraProjectionDirty | kCameraFrustumDirty;
  }
  return ScriptReturnNothing(state);
}

int Interpolate(lua_State* state) {
  Camera* out = Arg(state, 1);
  const Camera* other = Arg(state, 2);
  // The first camera is both an input and the output; argument 3 is the blend factor.
  if (out != nullptr && other != nullptr) out->Interpolate(*out, *other, ScriptNumber(state, 3));
  return ScriptReturnNothing(state);
}

// Terminated by a null pair for luaL_register.
const luaL_Reg kFunctions[] = {
    {"Create", Create},           {"Release", Release},         {"Apply", Apply},
    {"AssignMotion", AssignMotion}, {"GetPosition", GetPosition}, {"GetInterest", GetInterest},
    {"GetRoll", GetRoll},         {"GetFovY", GetFovY},         {"GetAspect", GetAspect},
    {"GetClip", GetClip},         {"SetPosition", SetPosition}, {"SetInterest", SetInterest},
    {"SetRoll", SetRoll},         {"SetFovY", SetFovY},         {"SetAspect", SetAspect},
    {"SetClip", SetClip},         {"Interpolate", Interpolate}, {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* CameraScriptLibrary() { return kFunctions; }
