// "Model": model instances that scripts place with a base matrix, pose from a motion and draw
// with their own lights, material library and texture list.
#include "core/Mat44.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelDataCache.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/view/LightManager.h"
#include "script/lib/ScriptLibSupport.h"

namespace {

// Light selection picks from every group: a script's own manager serves only this model.
constexpr uint32_t kAllLightGroups = 0xFFFFFFFFu;

// What a script model draws with. The assigned objects belong to their own libraries and may be
// released at any time, so each is checked against the registry before use.
struct ModelHolder {
  // The model is owned by the holder and deleted in the destructor. The objects assigned below are
  // not owned.
  ModelInstance* model = nullptr;
  // Left dangling if its motion is released; DropReleased clears it before use.
  Motion* motion = nullptr;
  LightManager* lights = nullptr;
  MaterialLibrary* materials = nullptr;
  void* materialObject = nullptr;  // the script object the library belongs to
  TextureList* textures = nullptr;
  // DropReleased checks this registered object, not the textures pointer, to learn whether the
  // texture list is still alive.
  void* textureObject = nullptr;
  // Copied into the model's root on every Render. Translate adds to row 3, so that row holds the
  // translation.
  Mat44 base;
  Vec4 lightTarget{0, 0, 0, 1};  // centre, radius in w
  // 0 or 1. When set, Render switches the shared shader parameters to the fixed projection for
  // this draw only.
  int32_t fixProjection = 0;
  float fixProjectionValue = 0.0f;
  // The destructor body deletes the model before members are destroyed, so the model goes before
  // the bytes it was created from.
  OwnedBytes bytes;

  ~ModelHolder() {
    if (model != nullptr) model->Delete();
  }
};

ModelHolder* Arg(lua_State* state) {
  return static_cast<ModelHolder*>(ScriptObjectArg(state, 1, ScriptKind::kModel));
}

// Deleting the holder runs ~ModelHolder, which deletes the model.
void Destroy(void* holder) { delete static_cast<ModelHolder*>(holder); }

int CreateFrom(lua_State* state, bool fromFile) {
  ModelHolder* holder = new ModelHolder;
  if (holder == nullptr) return ScriptReturnObject(state, nullptr);
  // With fromFile, argument 1 is a path. Otherwise argument 1 is a buffer and argument 2 its size.
  if (holder->bytes.FromArgs(state, fromFile)) {
    holder->model = ModelInstance::CreateWithCache(holder->bytes.data, holder->bytes.size,
                                                   ModelDataCache::DefaultInstance());
  }
  // Covers both missing bytes and a failed CreateWithCache. The script gets a null light userdata.
  if (holder->model == nullptr) {
    delete holder;
    return ScriptReturnObject(state, nullptr);
  }
  Mat44Identity(holder->base);
  // On a full registry, Destroy deletes the holder and the script gets a null light userdata.
  return ScriptReturnNew(state, holder, ScriptKind::kModel, Destroy);
}
int Create(lua_State* state) { return CreateFrom(state, true); }
int CreateFromBuffer(lua_State* state) { return CreateFrom(state, false); }

int Release(lua_State* state) {
  ModelHolder* holder = Arg(state);
  // Arg returns null for an unregistered holder, and ScriptUnregister and delete both accept null,
  // so a second Release does nothing.
  ScriptUnregister(holder);
  delete holder;
  return ScriptReturnNothing(state);
}

// The assigned objects that are still alive; the others are forgotten.
void DropReleased(ModelHolder& holder) {
  // ScriptIsRegistered returns false for null, so an unassigned pointer simply stays null.
  if (!ScriptIsRegistered(holder.motion, ScriptKind::kMotion)) holder.motion = nullptr;
  if (!ScriptIsRegistered(holder.lights, ScriptKind::kLightManager)) holder.lights = nullptr;
  if (!ScriptIsRegistered(holder.materialObject, ScriptKind::kMaterial)) {
    // The model is unbound before the library pointer is dropped, so it keeps no binding to a
    // released library.
    if (holder.materials != nullptr) holder.model->BindMaterials(nullptr);
    holder.materialObject = nullptr;
    holder.materials = nullptr;
  }
  // Textures are never bound to the model; Render only swaps them in for one draw, so forgetting
  // them is enough.
  if (!ScriptIsRegistered(holder.textureObject, ScriptKind::kTexture)) {
    holder.textureObject = nullptr;
    holder.textures = nullptr;
  }
}

int Update(lua_State* state) {
  ModelHolder* holder = Arg(state);
  if (holder != nullptr) {
    DropReleased(*holder);
    // Posing happens here, not in Render, so a script calls Update before Render for the motion to
    // show.
    if (holder->motion != nullptr) holder->model->ApplyMotion(*holder->motion);
  }
  return ScriptReturnNothing(state);
}

// The fixed projection scales the model by its depth at the base matrix's position; the value
// goes to the fourth term of the scale register.
void BeginFixedProjection(const ModelHolder& holder, GlobalShaderParams& params) {
  // Row 3 of the base matrix is its translation, so the reference point is the model's placed
  // position.
  params.fixedProjectionSwitch = 1;
  params.projectionReference = Vec4{holder.base.m[3][0], holder.base.m[3][1],
                                    holder.base.m[3][2], holder.fixProjectionValue};
  params.UploadProjScale();
}

void EndFixedProjection(GlobalShaderParams& params, int32_t savedSwitch, const Vec4& savedPoint) {
  params.fixedProjectionSwitch = savedSwitch;
  params.projectionReference = savedPoint;
  params.UploadProjScale();
}

// Every shared renderer setting this changes is saved first and put back after Draw, so later
// draws see the previous state.
int Render(lua_State* state) {
  ModelHolder* holder = Arg(state);
  if (holder == nullptr) return ScriptReturnNothing(state);
  DropReleased(*holder);
  RenderCore& core = Renderer::Instance().Core();
  RenderContext& context = core.GetCurrentContext();
  GlobalShaderParams& params = core.shaderParams;
  context.PushSortKey();
  Mat44Copy(holder->model->Root(), holder->base);
  // Without a light manager, nothing is uploaded and the model draws with whatever lights the
  // parameters already hold.
  if (holder->lights != nullptr) {
    holder->lights->SelectLights(holder->lightTarget, kAllLightGroups, params);
    params.UploadLights();
  }
  // Saved even when the fixed projection is off, so EndFixedProjection always has the previous
  // values to restore.
  const int32_t savedSwitch = params.fixedProjectionSwitch;
  const Vec4 savedPoint = params.projectionReference;
  if (holder->fixProjection != 0) BeginFixedProjection(*holder, params);
  MaterialLibrary* savedMaterials = core.drawParams.materialLibrary;
  TextureList* savedTextures = core.drawParams.textureList;
  // A null assignment leaves the global library or list in place for this draw.
  if (holder->materials != nullptr) core.drawParams.materialLibrary = holder->materials;
  if (holder->textures != nullptr) core.drawParams.textureList = holder->textures;
  holder->model->Draw(core);
  core.drawParams.materialLibrary = savedMaterials;
  core.drawParams.textureList = savedTextures;
  if (holder->fixProjection != 0) EndFixedProjection(params, savedSwitch, savedPoint);
  context.PopSortKey();
  return ScriptReturnNothing(state);
}

int AssignTexture(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    // When argument 2 gives no texture list, both fields become null and the model draws with the
    // global list.
    holder->textures = ScriptTextureList(state, 2);
    holder->textureObject = holder->textures != nullptr ? ScriptObjectArg(state, 2, ScriptKind::kTexture)
                                                        : nullptr;
  }
  return ScriptReturnNothing(state);
}

int AssignMaterial(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    holder->materials = ScriptMaterialLibrary(state, 2);
    holder->materialObject =
        holder->materials != nullptr ? ScriptObjectArg(state, 2, ScriptKind::kMaterial) : nullptr;
    // Called with null too, which removes a previous binding.
    holder->model->BindMaterials(holder->materials);
  }
  return ScriptReturnNothing(state);
}

int AssignMotion(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    // A non-motion argument stores null and so unassigns the motion.
    holder->motion = static_cast<Motion*>(ScriptObjectArg(state, 2, ScriptKind::kMotion));
  }
  return ScriptReturnNothing(state);
}

int AssignLight(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    holder->lights =
        static_cast<LightManager*>(ScriptObjectArg(state, 2, ScriptKind::kLightManager));
  }
  return ScriptReturnNothing(state);
}

int InitBaseMatrix(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) Mat44Identity(holder->base);
  return ScriptReturnNothing(state);
}

// The offsets are added straight to the translation row. After RotateY(90), Translate(1, 0, 0)
// still moves the model along world x.
int Translate(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    holder->base.m[3][0] += ScriptNumber(state, 2);
    holder->base.m[3][1] += ScriptNumber(state, 3);
    holder->base.m[3][2] += ScriptNumber(state, 4);
  }
  return ScriptReturnNothing(state);
}

using RotateFunction = void (*)(Mat44&, const Mat44&, float, float);

int Rotate(lua_State* state, RotateFunction rotate) {
  if (ModelHolder* holder = Arg(state)) {
    // Scripts give degrees, and the rotation receives their sine and cosine. The same matrix is
    // passed as source and destination.
    const float angle = ScriptNumber(state, 2) * kDegreesToRadians;
    rotate(holder->base, holder->base, SinF(angle), CosF(angle));
  }
  return ScriptReturnNothing(state);
}
int RotateX(lua_State* state) { return Rotate(state, MatrixRotateX); }
int RotateY(lua_State* state) { return Rotate(state, MatrixRotateY); }
int RotateZ(lua_State* state) { return Rotate(state, MatrixRotateZ); }

int Scale(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    const float factors[3] = {ScriptNumber(state, 2), ScriptNumber(state, 3),
                              ScriptNumber(state, 4)};
    // Columns 0 to 2 of every row are scaled, including the translation row. A base translated to
    // (2, 0, 0) and then scaled by (3, 1, 1) moves to (6, 0, 0).
    for (float(&row)[4] : holder->base.m) {
      for (int column = 0; column < 3; ++column) row[column] *= factors[column];
    }
  }
  return ScriptReturnNothing(state);
}

int SetLightTarget(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    // x, y and z are the centre and argument 5 the radius. Render hands this to SelectLights.
    holder->lightTarget = Vec4{ScriptNumber(state, 2), ScriptNumber(state, 3),
                               ScriptNumber(state, 4), ScriptNumber(state, 5)};
  }
  return ScriptReturnNothing(state);
}

int SetFixProjection(lua_State* state) {
  if (ModelHolder* holder = Arg(state)) {
    holder->fixProjection = ScriptFlag(state, 2) ? 1 : 0;
    // Render places this value in w of the projection reference while the flag is set.
    holder->fixProjectionValue = ScriptNumber(state, 3);
  }
  return ScriptReturnNothing(state);
}

const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"CreateFromBuffer", CreateFromBuffer},
    {"Release", Release},
    {"Update", Update},
    {"Render", Render},
    {"AssignTexture", AssignTexture},
    {"AssignMaterial", AssignMaterial},
    {"AssignMotion", AssignMotion},
    {"AssignLight", AssignLight},
    {"InitBaseMatrix", InitBaseMatrix},
    {"Translate", Translate},
    {"RotateX", RotateX},
    {"RotateY", RotateY},
    {"RotateZ", RotateZ},
    {"Scale", Scale},
    {"SetLightTarget", SetLightTarget},
    {"SetFixProjection", SetFixProjection},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* ModelScriptLibrary() { return kFunctions; }
