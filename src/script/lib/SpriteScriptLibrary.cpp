// "Sprite": 2D layouts made from ".ems" data, their nodes, and batches (sprite lists) that update
// and draw chosen nodes; also a few test drawings of the 2D render paths.
#include "graphics/2d/Draw2D.h"
#include "graphics/2d/Layout.h"
#include "graphics/2d/LayoutData.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/ShaderLibrary.h"
#include "script/lib/ScriptLibSupport.h"

namespace {

// Every node a script adds to a batch is selected by this mask; batches act on all their nodes.
constexpr uint32_t kBatchMask = 1;
constexpr int32_t kAlphaGreaterEqual = 7;
// Register of the stroke program's parameters (what the stroke sprite filter writes).
constexpr uint32_t kStrokeParamRegister = 136;

// A layout and the bytes it reads in place. A holder whose data did not load has no layout.
struct LayoutHolder {
  Layout* layout = nullptr;
  LayoutData data;
  OwnedBytes bytes;

  ~LayoutHolder() {
    if (layout != nullptr) layout->Release();
  }
};

LayoutHolder* LayoutArg(lua_State* state) {
  return static_cast<LayoutHolder*>(ScriptObjectArg(state, 1, ScriptKind::kLayout));
}
SpriteList* BatchArg(lua_State* state) {
  return static_cast<SpriteList*>(ScriptObjectArg(state, 1, ScriptKind::kSpriteBatch));
}
LayoutNode* NodeArg(lua_State* state, int index) {
  return static_cast<LayoutNode*>(ScriptObjectArg(state, index, ScriptKind::kLayoutNode));
}

// ---- Layouts ----

int CreateFrom(lua_State* state, bool fromFile) {
  if (!ScriptHasSource(state, fromFile)) return ScriptReturnObject(state, nullptr);
  LayoutHolder* holder = new LayoutHolder;
  if (holder == nullptr) return ScriptReturnObject(state, nullptr);
  if (holder->bytes.FromArgs(state, fromFile) &&
      holder->data.Bind(holder->bytes.data, holder->bytes.size) == kOk) {
    holder->layout = CreateLayout(&holder->data, nullptr);
  }
  return ScriptReturnNew(state, holder, ScriptKind::kLayout,
                         [](void* h) { delete static_cast<LayoutHolder*>(h); });
}
int Create(lua_State* state) { return CreateFrom(state, true); }
int CreateFromBuffer(lua_State* state) { return CreateFrom(state, false); }

// Takes the nodes of a layout that goes away out of a batch.
void RemoveLayoutNodes(void* batch, void* layout) {
  const Layout* nodes = static_cast<const Layout*>(layout);
  for (int32_t i = 0; i < nodes->GetNodeCount(); ++i) {
    if (LayoutNode* node = nodes->GetNode(i)) static_cast<SpriteList*>(batch)->RemoveObject(node);
  }
}

int Release(lua_State* state) {
  LayoutHolder* holder = LayoutArg(state);
  if (holder != nullptr && holder->layout != nullptr) {
    ScriptForEachRegistered(ScriptKind::kSpriteBatch, RemoveLayoutNodes, holder->layout);
  }
  ScriptUnregister(holder);  // its nodes too
  delete holder;
  return ScriptReturnNothing(state);
}

int AssignTexture(lua_State* state) {
  LayoutHolder* holder = LayoutArg(state);
  TextureList* textures = ScriptTextureList(state, 2);
  if (holder != nullptr && holder->layout != nullptr && textures != nullptr) {
    holder->layout->SetTextureList(textures);
  }
  return ScriptReturnNothing(state);
}

// Nodes are handed out once registered as belonging to their layout's holder.
int GetNode(lua_State* state) {
  LayoutHolder* holder = LayoutArg(state);
  LayoutNode* node = nullptr;
  if (holder != nullptr && holder->layout != nullptr) {
    node = lua_type(state, 2) == LUA_TSTRING ? holder->layout->FindNode(lua_tostring(state, 2))
                                             : holder->layout->GetNode(ScriptInteger(state, 2));
  }
  if (node != nullptr && !ScriptIsRegistered(node, ScriptKind::kLayoutNode) &&
      !ScriptRegister(node, ScriptKind::kLayoutNode, holder)) {
    node = nullptr;
  }
  if (node == nullptr) {
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  return ScriptReturnObject(state, node);
}

int GetNodeId(lua_State* state) {
  LayoutHolder* holder = LayoutArg(state);
  const char* name = lua_tostring(state, 2);
  float id = -1;
  if (holder != nullptr && holder->layout != nullptr && name != nullptr) {
    id = static_cast<float>(holder->layout->FindNodeIndex(name));
  }
  return ScriptReturnNumbers(state, &id, 1);
}

// ---- Batches ----

int CreateBatch(lua_State* state) {
  return ScriptReturnNew(state, SpriteList::Create(), ScriptKind::kSpriteBatch,
                         [](void* list) { static_cast<SpriteList*>(list)->Release(); });
}

int ReleaseBatch(lua_State* state) {
  if (SpriteList* batch = BatchArg(state)) {
    ScriptUnregister(batch);
    batch->Release();
  }
  return ScriptReturnNothing(state);
}

int UpdateBatch(lua_State* state) {
  if (SpriteList* batch = BatchArg(state)) {
    const int32_t mrt = ShaderLibrary::Instance().FindProgram("MrtSprite");
    if (mrt >= 0) batch->SetTechnique(mrt, kSpriteKindTextured, 0, kMatchAll);
    batch->Update(0, kMatchAll);
  }
  return ScriptReturnNothing(state);
}

int RenderBatch(lua_State* state) {
  if (SpriteList* batch = BatchArg(state)) {
    RenderCore& core = Renderer::Instance().Core();
    core.GetCurrentContext().PushSortKey();
    batch->Draw(core, 0, kMatchAll, kSortListOrder);
    core.GetCurrentContext().PopSortKey();
  }
  return ScriptReturnNothing(state);
}

int AddNode(lua_State* state) {
  SpriteList* batch = BatchArg(state);
  LayoutNode* node = NodeArg(state, 2);
  if (batch != nullptr && node != nullptr && !batch->Contains(node)) {
    batch->Add(node, kBatchMask, 0, 0.0f);
  }
  return ScriptReturnNothing(state);
}

int RemoveNode(lua_State* state) {
  SpriteList* batch = BatchArg(state);
  LayoutNode* node = NodeArg(state, 2);
  if (batch != nullptr && node != nullptr) batch->RemoveObject(node);
  return ScriptReturnNothing(state);
}

// ---- Nodes ----

int UpdateNode(lua_State* state) {
  if (LayoutNode* node = NodeArg(state, 1)) node->Update();
  return ScriptReturnNothing(state);
}

int RenderNode(lua_State* state) {
  if (LayoutNode* node = NodeArg(state, 1)) node->Draw(Renderer::Instance().Core());
  return ScriptReturnNothing(state);
}

int SetFrame(lua_State* state) {
  if (LayoutNode* node = NodeArg(state, 1)) node->SetFrameFloat(ScriptNumber(state, 2));
  return ScriptReturnNothing(state);
}

// Reads the name and changes nothing: sprites take their technique from the batch update.
int SetTechnique(lua_State* state) {
  (void)lua_tostring(state, 1);
  return ScriptReturnNothing(state);
}

// ---- Test drawings: a rectangle (x, y, width, height) through one 2D path ----

Rect2D ArgRect(lua_State* state) {
  const float x = ScriptNumber(state, 1);
  const float y = ScriptNumber(state, 2);
  return Rect2D{x, y, x + ScriptNumber(state, 3), y + ScriptNumber(state, 4)};
}

// The alpha test: a white rectangle whose alpha runs from 0 at the left edge to 255 at the
// right, drawn with the test passing alpha at or above the reference (argument 5), so the
// left part that falls short is cut away.
int TestStrokeAlphaTest(lua_State* state) {
  const Rect2D rect = ArgRect(state);
  const int32_t reference = ScriptInteger(state, 5);
  RenderCore& core = Renderer::Instance().Core();
  SpriteManager& sprites = SpriteManager::Instance();
  SpriteAlphaTestState saved;
  sprites.GetAlphaTestState(&saved);
  const SpriteAlphaTestState test{1, kAlphaGreaterEqual, reference < 0 ? 0 : reference > 255 ? 255 : reference};
  sprites.SetAlphaTestState(&test);
  sprites.Begin2D(core);
  Draw2DColorRect(core, rect, CornerColors{0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x00FFFFFFu});
  sprites.End2D(core);
  sprites.SetAlphaTestState(&saved);
  return ScriptReturnNothing(state);
}

// A shader path: the rectangle in the colour 0xAARRGGBB of argument 5 (white without one),
// drawn with the named program; nothing when the shader library lacks it.
void DrawWithProgram(lua_State* state, const char* program, const float* constants) {
  const ShaderLibrary& library = ShaderLibrary::Instance();
  const ShaderProgram* shader = library.At(library.FindProgram(program));
  if (shader == nullptr) return;
  const Rect2D rect = ArgRect(state);
  const uint32_t color =
      lua_isnumber(state, 5) ? static_cast<uint32_t>(lua_tonumber(state, 5)) : 0xFFFFFFFFu;
  RenderCore& core = Renderer::Instance().Core();
  SpriteManager& sprites = SpriteManager::Instance();
  sprites.Begin2D(core);
  shader->Bind(core);
  if (constants != nullptr) {
    core.GetCurrentContext().Writer().SetPixelShaderConstantF(kStrokeParamRegister, constants, 1);
  }
  Bind2DVertexDeclaration(kVertex2DColorTextured, core);
  Upload2DProjection(core);
  Emit2DColorTexturedQuad(core, rect, TexRect2D{0, 0, 1, 1},
                          CornerColors{color, color, color, color});
  sprites.End2D(core);
}

// The textured sprite path.
int TestStrokeShaderT1(lua_State* state) {
  DrawWithProgram(state, "Sprite", nullptr);
  return ScriptReturnNothing(state);
}

// The two-texture stroke path, with the stroke parameters p1, p2, p3 (arguments 6-8) as the
// stroke filter passes them.
int TestStrokeShaderT2(lua_State* state) {
  const float constants[4] = {ScriptNumber(state, 6) / 256.0f, ScriptNumber(state, 7) / 256.0f,
                              257.0f - ScriptNumber(state, 8), 0.0f};
  DrawWithProgram(state, "SpriteStrokeT2", constants);
  return ScriptReturnNothing(state);
}

// The fill-colour path that backgrounds are drawn with.
int TestStrokeShaderBg(lua_State* state) {
  DrawWithProgram(state, "SpriteFillColor", nullptr);
  return ScriptReturnNothing(state);
}

const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"CreateFromBuffer", CreateFromBuffer},
    {"Release", Release},
    {"AssignTexture", AssignTexture},
    {"GetNode", GetNode},
    {"GetNodeId", GetNodeId},
    {"CreateBatch", CreateBatch},
    {"ReleaseBatch", ReleaseBatch},
    {"UpdateBatch", UpdateBatch},
    {"RenderBatch", RenderBatch},
    {"AddNode", AddNode},
    {"RemoveNode", RemoveNode},
    {"UpdateNode", UpdateNode},
    {"RenderNode", RenderNode},
    {"SetFrame", SetFrame},
    {"SetTechnique", SetTechnique},
    {"TestStrokeAlphaTest", TestStrokeAlphaTest},
    {"TestStrokeShaderT1", TestStrokeShaderT1},
    {"TestStrokeShaderT2", TestStrokeShaderT2},
    {"TestStrokeShaderBg", TestStrokeShaderBg},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* SpriteScriptLibrary() { return kFunctions; }
