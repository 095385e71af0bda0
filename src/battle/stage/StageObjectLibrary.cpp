// "Object": stage scripts create stage objects, give them pack entries, place, animate and
// configure them, and query their nodes. Objects are handles the library checks.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "battle/BattleSystem.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StageScriptLibraries.h"
#include "battle/stage/StageTexturePool.h"
#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"
#include "graphics/view/Camera.h"
#include "script/ScriptArguments.h"

namespace {

// 180/π, the factor that turns the radians from MatrixToEulerXYZ into degrees for scripts; used
// only on the read side (NodeRotation), since the setters convert with kStageDegrees.
constexpr float kToDegrees = 57.295776f;

// Pack entry as handed to the object setters: data pointer and byte size, or {nullptr, 0} when no
// stage is current.
struct Entry {
  const void* data;
  uint32_t size;
};

// Resolves the script's entry argument through the current stage's pack. With no stage, setters
// still get called and simply receive empty data.
Entry EntryArg(lua_State* state, int index) {
  Entry entry{nullptr, 0};
  StageManager* stage = CurrentStage();
  if (stage != nullptr) entry.data = stage->PackEntry(StageArgEntry(state, index), &entry.size);
  return entry;
}

// A node of the object's model by number or by name; -1 when absent.
int32_t NodeArg(lua_State* state, int index, StageObject* object) {
  // A number is taken as the node index as is, with no range check; callers run ValidNode before
  // touching the model. Names go through the skeleton lookup instead.
  if (ScriptIsNumber(&state, index)) return StageArgInteger(state, index);
  const char* name = StageArgString(state, index);
  if (object == nullptr || object->GetModel() == nullptr || name == nullptr) return -1;
  return SkeletonFindNode(object->GetModel()->Model().skeleton, name);
}

// True only for an object with a model and 0 <= node < NodeCount. The -1 that NodeArg returns for
// a missing name fails here.
bool ValidNode(StageObject* object, int32_t node) {
  return object != nullptr && object->GetModel() != nullptr && node >= 0 && node < object->GetModel()->NodeCount();
}

// Returns three numbers x, y, z; w is dropped.
int ReturnVector(lua_State* state, const Vec4& v) {
  const float values[3] = {v.x, v.y, v.z};
  return StageReturnNumbers(state, values, 3);
}

int ReturnNumber(lua_State* state, float v) { return StageReturnNumbers(state, &v, 1); }

// Shared by the one-bit setters: argument 2 nonzero sets the bit, zero clears it, and the other
// bits are kept. Example: attributes 0b0101 with bit 0b0010 and on = 1 give 0b0111. A missing
// object still returns nothing, so scripts see no error.
int SetAttribute(lua_State* state, uint32_t bit) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t on = StageArgInteger(state, 2);
  if (object != nullptr) {
    const uint32_t a = object->GetAttributes();
    object->SetAttributes(on != 0 ? (a | bit) : (a & ~bit));
  }
  return StageReturnNothing(state);
}

// Passes a null object when no stage is current.
int GetStageBase(lua_State* state) {
  StageManager* stage = CurrentStage();
  return StageReturnObject(state, stage != nullptr ? stage->GetStageBase() : nullptr);
}

int NewObject(lua_State* state) {
  const char* name = StageArgString(state, 1);
  // strncpy copies at most 31 bytes into the zeroed 32-byte buffer, so the last byte stays zero
  // and longer names are cut to 31 characters. A null name leaves the buffer empty.
  char copy[32] = {};
  if (name != nullptr) std::strncpy(copy, name, sizeof copy - 1);
  StageManager* stage = CurrentStage();
  StageObject* object = nullptr;
  if (stage != nullptr && stage->GetObjects() != nullptr) {
    // Each object is seeded from the battle's random generator.
    object = stage->GetObjects()->NewObject(BattleSystem::Instance().GetRandom()->NextUInt());
    if (object != nullptr) object->SetName(copy);
  }
  return StageReturnObject(state, object);
}

// Arguments are object, model, material and texture entries, plus an optional motion entry in
// argument 5. With fewer than four arguments the object is left untouched.
int SetResource(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  if (object == nullptr || lua_gettop(state) < 4) return StageReturnNothing(state);
  const Entry model = EntryArg(state, 2);
  const Entry material = EntryArg(state, 3);
  const Entry texture = EntryArg(state, 4);
  object->SetModelData(model.data, model.size);
  object->SetMaterialData(material.data, material.size);
  // The texture size is passed for both size parameters.
  object->SetTextureData(texture.data, texture.size, texture.size);
  if (lua_gettop(state) >= 5) {
    const Entry motion = EntryArg(state, 5);
    object->SetMotionData(motion.data, motion.size);
  }
  return StageReturnNothing(state);
}

// Arguments are object and shadow model, plus an optional shadow texture in argument 3; with fewer
// than two arguments nothing changes.
int SetShadowResource(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  if (object == nullptr || lua_gettop(state) < 2) return StageReturnNothing(state);
  const Entry model = EntryArg(state, 2);
  object->SetShadowModelData(model.data, model.size);
  if (lua_gettop(state) >= 3) {
    const Entry texture = EntryArg(state, 3);
    object->SetShadowTextureData(texture.data, texture.size, texture.size);
  }
  return StageReturnNothing(state);
}

int Create(lua_State* state) {
  if (StageObject* object = StageArgObject(state, 1)) object->CreateAll();
  return StageReturnNothing(state);
}

int SetRadius(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const float radius = StageArgNumber(state, 2);
  // Ignored while the object has no model instance.
  if (object != nullptr && object->GetModel() != nullptr) object->GetModel()->SetBoundRadius(radius);
  return StageReturnNothing(state);
}

int SetPosition(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // w = 1 marks a point.
  const Vec4 p{StageArgNumber(state, 2), StageArgNumber(state, 3), StageArgNumber(state, 4), 1};
  if (object != nullptr) object->SetPosition(p);
  return StageReturnNothing(state);
}

int SetRotate(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // Script angles are scaled by kStageDegrees before storing; w = 0 since this is a set of angles,
  // not a point.
  const Vec4 r{StageArgNumber(state, 2) * kStageDegrees, StageArgNumber(state, 3) * kStageDegrees,
               StageArgNumber(state, 4) * kStageDegrees, 0};
  if (object != nullptr) object->SetRotation(r);
  return StageReturnNothing(state);
}

int SetScale(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const float s = StageArgNumber(state, 2);
  if (object != nullptr) object->SetScale(s);
  return StageReturnNothing(state);
}

int SetMotion(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  if (object == nullptr) return StageReturnNothing(state);
  // Argument 2 picks the motion by index or by name. The result of FindAnimation is passed on
  // unchecked.
  const int32_t index = ScriptIsNumber(&state, 2) ? StageArgInteger(state, 2) : object->FindAnimation(StageArgString(state, 2));
  // Clearing the stack and returning 0 yields no results, the same as the other setters.
  lua_settop(state, 0);
  object->SetMotionIndex(index, 0);
  return 0;
}

int GetMotion(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // Returns -1 when the object handle is invalid.
  return ReturnNumber(state, object != nullptr ? static_cast<float>(object->GetMotionIndex()) : -1.0f);
}

int SetMotionSpeed(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const float speed = StageArgNumber(state, 2);
  if (object != nullptr) object->SetMotionSpeed(speed);
  return StageReturnNothing(state);
}

int SetMotionFrame(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const float frame = StageArgNumber(state, 2);
  // Argument 3 is passed through to SetMotionFrame as its merge flag.
  const int32_t merge = StageArgFlag(state, 3);
  if (object != nullptr) object->SetMotionFrame(frame, merge);
  return StageReturnNothing(state);
}

int GetMotionFrame(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // Unlike GetMotionFrameMax, an invalid object returns nothing rather than a number.
  if (object == nullptr) return StageReturnNothing(state);
  return ReturnNumber(state, object->GetMotionFrame());
}

int GetMotionFrameMax(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // Returns 0 when the object handle is invalid.
  return ReturnNumber(state, object != nullptr ? static_cast<float>(object->GetMotionFrameMax()) : 0.0f);
}

int CalculateMotion(lua_State* state) {
  if (StageObject* object = StageArgObject(state, 1)) {
    // The world matrix is refreshed before the pose, in that order, on demand from the script.
    object->UpdateWorldMatrix();
    object->UpdatePose();
  }
  return StageReturnNothing(state);
}

int GetCollision(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  lua_settop(state, 0);
  // Returns the first collision volume as light userdata, or a null pointer when the object is
  // invalid.
  lua_pushlightuserdata(state, object != nullptr ? object->GetFirstVolume() : nullptr);
  return 1;
}

int GetNodeId(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const char* name = StageArgString(state, 2);
  // Stays -1 when the object has no model, no name is given or the skeleton has no such node.
  int32_t node = -1;
  if (object != nullptr && object->GetModel() != nullptr && name != nullptr) {
    node = SkeletonFindNode(object->GetModel()->Model().skeleton, name);
  }
  return ReturnNumber(state, static_cast<float>(node));
}

// Shared by the position and rotation getters: argument 1 is the object and argument 2 the node.
// Returns false and leaves *out untouched for an invalid node. With stageSpace, the node's world
// matrix is multiplied by the stage's inverse base matrix, giving the node relative to the stage
// base. With no current stage, the world matrix is returned as is.
bool NodeWorld(lua_State* state, Mat44* out, bool stageSpace) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t node = NodeArg(state, 2, object);
  if (!ValidNode(object, node)) return false;
  object->GetModel()->GetNodeWorldMatrix(node, *out);
  if (stageSpace) {
    if (StageManager* stage = CurrentStage()) Mat44MultiplySafe(*out, *out, stage->InverseBaseMatrix());
  }
  return true;
}

int NodePosition(lua_State* state, bool stageSpace) {
  Mat44 m;
  if (!NodeWorld(state, &m, stageSpace)) return ReturnVector(state, Vec4{0, 0, 0, 0});
  // The translation sits in row 3, m[3][0..2]. An invalid node yields 0, 0, 0.
  return ReturnVector(state, Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1});
}
int GetNodePos(lua_State* state) { return NodePosition(state, false); }
int GetStageNodePosition(lua_State* state) { return NodePosition(state, true); }

int NodeRotation(lua_State* state, bool stageSpace) {
  Mat44 m;
  if (!NodeWorld(state, &m, stageSpace)) return ReturnVector(state, Vec4{0, 0, 0, 0});
  // Euler XYZ angles in radians scaled to degrees; for example, π/2 comes out as about 90.
  Vec4 r = MatrixToEulerXYZ(m);
  Vec4Scale(r, kToDegrees);
  return ReturnVector(state, r);
}
int GetNodeRotate(lua_State* state) { return NodeRotation(state, false); }
int GetStageNodeRotate(lua_State* state) { return NodeRotation(state, true); }

// Reads the node's current world matrix before overwriting it, so PropagateNodeMatrices can move
// the children from the old placement to the new one. Swapping the two steps would leave the
// children unmoved. With follow off, or no first child, only this node changes.
void WriteNode(StageObject* object, int32_t node, const Mat44& world, bool follow) {
  ModelInstance& model = *object->GetModel();
  Mat44 old;
  model.GetNodeWorldMatrix(node, old);
  const int32_t child = model.Model().skeleton.Node(node).firstChild;
  if (follow && child >= 0) PropagateNodeMatrices(model, world, old, child);
  model.SetNodeWorldMatrix(node, world);
}

int SetNodePos(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t node = NodeArg(state, 2, object);
  // Arguments are object, node, x, y, z and an optional follow flag in argument 6.
  const Vec4 p{StageArgNumber(state, 3), StageArgNumber(state, 4), StageArgNumber(state, 5), 1};
  const bool follow = StageArgFlag(state, 6) != 0;
  if (ValidNode(object, node)) {
    Mat44 m;
    // Starts from the node's current matrix, so its rotation and scale are kept and only the
    // translation is replaced.
    object->GetModel()->GetNodeWorldMatrix(node, m);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    WriteNode(object, node, m, follow);
  }
  return StageReturnNothing(state);
}

int SetNodeMatrix(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t node = NodeArg(state, 2, object);
  // Arguments 3 to 8 are position x, y, z and then rotation x, y, z in script angle units;
  // argument 9 is the follow flag.
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = StageArgNumber(state, 3 + i);
  const bool follow = StageArgFlag(state, 9) != 0;
  if (ValidNode(object, node)) {
    object->UpdateWorldMatrix();
    Mat44 m;
    // Builds a fresh rotation matrix, so any scale the node had is dropped and only this rotation
    // and position remain.
    Mat44RotationXYZ(m, v[3] * kStageDegrees, v[4] * kStageDegrees, v[5] * kStageDegrees);
    m.m[3][0] = v[0];
    m.m[3][1] = v[1];
    m.m[3][2] = v[2];
    WriteNode(object, node, m, follow);
  }
  return StageReturnNothing(state);
}

int SetLoop(lua_State* state) { return SetAttribute(state, kObjLoop); }
int SetUpdate(lua_State* state) { return SetAttribute(state, kObjUpdate); }
int SetMerge(lua_State* state) { return SetAttribute(state, kObjMerge); }

int SetLookAtEnable(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t enable = StageArgInteger(state, 2);
  // The side defaults to -1, and any value outside -1..1 is forced back to -1.
  int32_t side = lua_gettop(state) >= 3 ? StageArgInteger(state, 3) : -1;
  if (side < -1 || side > 1) side = -1;
  if (object != nullptr) {
    const uint32_t a = object->GetAttributes();
    const bool on = (a & kObjLookAt) != 0;
    // The pose is captured only when the look-at state actually flips, so repeating the same
    // enable does not recapture.
    if ((enable != 0) != on) object->CaptureLookAt();
    // Look-at and blink are always switched together.
    const uint32_t bits = kObjLookAt | kObjBlink;
    // Written without SetAttributes' own capture: the pose was captured above.
    object->SetAttributesRaw(enable != 0 ? (a | bits) : (a & ~bits));
    object->SetLookAtSide(side);
  }
  return StageReturnNothing(state);
}

int SetBillboard(lua_State* state) { return SetAttribute(state, kObjBillboard); }
int SetRotateTrace(lua_State* state) { return SetAttribute(state, kObjRotateTrace); }
int SetLighting(lua_State* state) { return SetAttribute(state, kObjLighting); }
int SetCastShadow(lua_State* state) { return SetAttribute(state, kObjCastShadow); }
int SetReflect(lua_State* state) { return SetAttribute(state, kObjReflect); }
int SetRefract(lua_State* state) { return SetAttribute(state, kObjRefract); }
int SetRenderVel(lua_State* state) { return SetAttribute(state, kObjRenderVelocity); }
int SetThroughRender(lua_State* state) { return SetAttribute(state, kObjThroughRender); }
int SetSkinning(lua_State* state) { return SetAttribute(state, kObjSkinning); }

int SetZState(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t test = StageArgInteger(state, 2);
  const int32_t write = StageArgInteger(state, 3);
  if (object != nullptr) {
    uint32_t a = object->GetAttributes();
    // The stored bits are negative: a nonzero test or write argument clears the matching No bit,
    // and zero sets it.
    a = test != 0 ? (a & ~kObjNoDepthTest) : (a | kObjNoDepthTest);
    a = write != 0 ? (a & ~kObjNoDepthWrite) : (a | kObjNoDepthWrite);
    object->SetAttributes(a);
  }
  return StageReturnNothing(state);
}

int SetTexOffset(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // u and v come from arguments 3 and 4. SetAttribute then reads argument 2 as the on flag, so one
  // call stores the offset and sets the flag. The offset is stored even when the flag is being
  // cleared.
  const float u = StageArgNumber(state, 3);
  const float v = StageArgNumber(state, 4);
  if (object != nullptr) object->SetTexOffset(u, v);
  return SetAttribute(state, kObjTexOffset);
}

int SetInvisible(lua_State* state) { return SetAttribute(state, kObjInvisible); }
int MergeLightEnable(lua_State* state) { return SetAttribute(state, kObjMergeLights); }
int SetColorOffsetFlag(lua_State* state) { return SetAttribute(state, kObjColorOffset); }

int SetColorOffset(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t index = StageArgInteger(state, 2);
  const Vec4 c{StageArgNumber(state, 3), StageArgNumber(state, 4), StageArgNumber(state, 5), StageArgNumber(state, 6)};
  if (object != nullptr) object->SetColorOffset(index, c);
  return StageReturnNothing(state);
}

int SetMaterialParam(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const char* material = StageArgString(state, 2);
  const char* parameter = StageArgString(state, 3);
  // Parameter names accepted by SetMaterialParam, matched ignoring case; anything else leaves id
  // at -1 and the call does nothing.
  static const struct {
    const char* name;
    int32_t id;
  } kParams[] = {{"MatColor0", 86}, {"MatColor1", 87}, {"MatColor2", 88}, {"MatColor3", 89}};
  int32_t id = -1;
  for (const auto& p : kParams) {
    if (parameter != nullptr && strcasecmp(parameter, p.name) == 0) id = p.id;
  }
  MaterialLibrary* library = object != nullptr ? object->GetMaterials() : nullptr;
  // Each lookup step yields -1 or null on a missing object, library, name or material, so the
  // write below happens only when all of them resolve.
  const int32_t index = library != nullptr && material != nullptr ? library->FindMaterial(material) : -1;
  Material* target = index >= 0 ? library->MaterialAt(index) : nullptr;
  if (id >= 0 && target != nullptr) {
    float values[4];
    // Missing or non-number values become 0.
    for (int i = 0; i < 4; ++i) values[i] = lua_isnumber(state, 4 + i) ? StageArgNumber(state, 4 + i) : 0.0f;
    // The count is the number of arguments after the third, clamped to 0..4. For example, five
    // arguments give count 2 (values from arguments 4 and 5).
    int32_t count = lua_gettop(state) - 3;
    if (count > 4) count = 4;
    if (count < 0) count = 0;
    target->binders.SetParameter(count, id, values);
  }
  return StageReturnNothing(state);
}

// Out-of-range nodes, including -1, are ignored. The pose is advanced with kAdvanceNodeEdit before
// the node's mesh word is overwritten.
void SetNodeId(StageObject* object, int32_t node, int32_t id) {
  ModelInstance* model = object->GetModel();
  if (model == nullptr || node < 0 || node >= model->NodeCount()) return;
  model->AdvancePose(kAdvanceNodeEdit);
  model->MeshWords()[node] = id;
}

int SetModelId(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t node = NodeArg(state, 2, object);
  const int32_t id = StageArgInteger(state, 3);
  if (object != nullptr) SetNodeId(object, node, id);
  return StageReturnNothing(state);
}

// Argument 2 is the node group by index or name, and argument 3 is the id. Each member's name is
// looked up again in the model instance with FindNode. That instance index, not the skeleton
// index, goes to SetNodeId, which drops it if it is out of range.
int SetModelIdFromNodeGroup(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t id = StageArgInteger(state, 3);
  if (object == nullptr || object->GetModel() == nullptr) return StageReturnNothing(state);
  const Skeleton& skeleton = object->GetModel()->Model().skeleton;
  const int32_t group = ScriptIsNumber(&state, 2) ? StageArgInteger(state, 2)
                                                   : SkeletonFindNodeGroup(skeleton, StageArgString(state, 2));
  if (group >= 0 && group < skeleton.GroupCount()) {
    for (int32_t i = 0; i < skeleton.GroupNodeCount(group); ++i) {
      const int32_t member = skeleton.GroupNode(group, i);
      if (member >= 0 && member < skeleton.NodeCount()) {
        SetNodeId(object, object->GetModel()->FindNode(skeleton.NodeName(member)), id);
      }
    }
  }
  return StageReturnNothing(state);
}

int SetGroup(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  static const struct {
    const char* name;
    uint32_t bit;
  } kGroups[] = {{"BASE", kGroupBase}, {"GALLERY", kGroupGallery}, {"OBJECT", kGroupObject}, {"EFFECT", kGroupEffect}};
  uint32_t mask = 0;
  for (int i = 2; i <= lua_gettop(state); ++i) {
    const char* name = StageArgString(state, i);
    for (const auto& g : kGroups) {
      if (name != nullptr && strcasecmp(name, g.name) == 0) mask |= g.bit;
    }
  }
  if (object != nullptr) object->SetGroupMask(mask);
  return StageReturnNothing(state);
}

int Hold(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  StageObject* holder = StageArgObject(state, 2);
  // The node argument is read only when a holder is given; a release (no holder) passes node 0.
  // The stage's base object is never held or released here.
  const int32_t node = holder != nullptr ? NodeArg(state, 3, holder) : 0;
  StageManager* stage = CurrentStage();
  if (object != nullptr && stage != nullptr && stage->GetObjects() != nullptr && object != stage->GetBaseObject()) {
    stage->GetObjects()->Hold(object, holder, node);
  }
  return StageReturnNothing(state);
}

int TraceCameraXZ(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const int32_t node = NodeArg(state, 2, object);
  const float scale = StageArgNumber(state, 3);
  const Vec4 offset = lua_gettop(state) >= 4
                          ? Vec4{StageArgNumber(state, 4), StageArgNumber(state, 5), StageArgNumber(state, 6), 0}
                          : Vec4{0, 0, 0, 0};
  Camera* camera = BattleSystem::Instance().GetCamera();
  if (camera != nullptr && object != nullptr && object->GetModel() != nullptr) {
    // The camera's view direction flattened onto XZ. A zero length (eye directly above or below
    // the interest point) is replaced by +Z so the normalize below never divides by zero.
    Vec4 d{camera->interest.x - camera->eye.x, 0, camera->interest.z - camera->eye.z, 0};
    if (Vec3Length(d) == 0) d = Vec4{0, 0, 1, 0};
    Vec4Normalize(d, d);
    // Yaw is acos(d.z) times the scale, with its sign taken from d.x. Example: d = (1, 0, 0) gives
    // π/2, and d = (-1, 0, 0) gives -π/2. The result goes to Mat44RotationXYZ without the
    // kStageDegrees scaling the setters use.
    float yaw = static_cast<float>(std::acos(static_cast<double>(d.z))) * scale;
    if (d.x < 0) yaw = -yaw;
    Mat44 m;
    Mat44RotationXYZ(m, 0, yaw, 0);
    // The node is placed at the eye's X and Z plus the offset; its Y is the offset alone.
    m.m[3][0] = camera->eye.x + offset.x;
    m.m[3][1] = offset.y;
    m.m[3][2] = camera->eye.z + offset.z;
    object->GetModel()->SetNodeWorldMatrix(node, m);
  }
  return StageReturnNothing(state);
}

int CalcLocalPosition(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  // The point comes from arguments 3 to 5 and is read before the node. With no object or model,
  // the point is returned unchanged.
  const Vec4 p{StageArgNumber(state, 3), StageArgNumber(state, 4), StageArgNumber(state, 5), 1};
  if (object == nullptr || object->GetModel() == nullptr) return ReturnVector(state, p);
  const int32_t node = NodeArg(state, 2, object);
  Mat44 m, inverse;
  object->GetModel()->GetNodeWorldMatrix(ValidNode(object, node) ? node : -1, m);
  // The inverse of the node's world matrix maps the world point into the node's local space.
  Mat44Inverse(inverse, m);
  Vec4 out;
  TransformPoint4(inverse, p, out);
  return ReturnVector(state, out);
}

int Search(lua_State* state) {
  StageManager* stage = CurrentStage();
  const char* name = StageArgString(state, 1);
  // Returns the first object, in creation order, whose name matches ignoring case; null when there
  // is no stage, no manager or no match.
  StageObject* object = stage != nullptr && stage->GetObjects() != nullptr ? stage->GetObjects()->FindByName(name) : nullptr;
  return StageReturnObject(state, object);
}

int SearchMotion(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  const char* name = StageArgString(state, 2);
  return ReturnNumber(state, object != nullptr ? static_cast<float>(object->FindAnimation(name)) : -1.0f);
}

int CreatePoolTexture(lua_State* state) {
  const Entry entry = EntryArg(state, 1);
  StageManager* stage = CurrentStage();
  // The entry's size is passed for both size parameters.
  if (stage != nullptr && stage->TexturePool() != nullptr) stage->TexturePool()->Acquire(entry.data, entry.size, entry.size);
  return StageReturnNothing(state);
}

// Script name to function table. The trailing {nullptr, nullptr} ends it, as luaL_Reg registration
// requires.
const luaL_Reg kFunctions[] = {
    {"GetStageBase", GetStageBase},       {"NewObject", NewObject},
    {"SetResource", SetResource},         {"SetShadowResource", SetShadowResource},
    {"Create", Create},                   {"SetRadius", SetRadius},
    {"SetPosition", SetPosition},         {"SetRotate", SetRotate},
    {"SetScale", SetScale},               {"SetMotion", SetMotion},
    {"GetMotion", GetMotion},             {"SetMotionSpeed", SetMotionSpeed},
    {"SetMotionFrame", SetMotionFrame},   {"GetMotionFrame", GetMotionFrame},
    {"GetMotionFrameMax", GetMotionFrameMax}, {"CalculateMotion", CalculateMotion},
    {"GetCollision", GetCollision},       {"GetNodeId", GetNodeId},
    {"GetNodePos", GetNodePos},           {"GetStageNodePosition", GetStageNodePosition},
    {"GetNodeRotate", GetNodeRotate},     {"GetStageNodeRotate", GetStageNodeRotate},
    {"SetNodePos", SetNodePos},           {"SetNodeMatrix", SetNodeMatrix},
    {"SetLoop", SetLoop},                 {"SetUpdate", SetUpdate},
    {"SetMerge", SetMerge},               {"SetLookAtEnable", SetLookAtEnable},
    {"SetBillboard", SetBillboard},       {"SetRotateTrace", SetRotateTrace},
    {"SetLighting", SetLighting},         {"SetCastShadow", SetCastShadow},
    {"SetReflect", SetReflect},           {"SetRefract", SetRefract},
    {"SetRenderVel", SetRenderVel},       {"SetThroughRender", SetThroughRender},
    {"SetSkinning", SetSkinning},         {"SetZState", SetZState},
    {"SetTexOffset", SetTexOffset},       {"SetInvisible", SetInvisible},
    {"MergeLightEnable", MergeLightEnable}, {"SetColorOffsetFlag", SetColorOffsetFlag},
    {"SetColorOffset", SetColorOffset},   {"SetMaterialParam", SetMaterialParam},
    {"SetModelId", SetModelId},           {"SetModelIdFromNodeGroup", SetModelIdFromNodeGroup},
    {"SetGroup", SetGroup},               {"Hold", Hold},
    {"TraceCameraXZ", TraceCameraXZ},     {"CalcLocalPosition", CalcLocalPosition},
    {"Search", Search},                   {"SearchMotion", SearchMotion},
    {"CreatePoolTexture", CreatePoolTexture}, {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* StageObjectLibrary() { return kFunctions; }
