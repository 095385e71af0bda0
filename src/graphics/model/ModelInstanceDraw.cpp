// Drawing a model instance: each mesh shows the variant its pose names; each part is culled
// against the view frustum, and each sub-part binds its textures and samplers, sets up its
// material (or a default program), uploads its bone palette and records an indexed draw.
#include <cstring>

#include "graphics/material/Material.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/render/SphereCulling.h"
#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/TextureList.h"
#include "graphics/resource/VertexBufferManager.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RenderStates.h"

namespace {

constexpr uint32_t kPaletteRegister = 104;
// Written by DrawSubPart only when kDrawPreviousPalette is set and the pair has a previous pose,
// so a shader can compare the two palettes.
constexpr uint32_t kPreviousPaletteRegister = 176;
// Registers 104-175 hold 24 bones; a larger palette would run into the previous pose's.
constexpr int32_t kPaletteSlots = 24;
// Two registers, 47 and 48, each holding the U and V scales of two stages.
constexpr uint32_t kTexScaleRegister = 47;
// Sampler sets with more entries bind only their first four, which also keeps BindSamplers' 2x4
// scale array in range.
constexpr uint32_t kStages = 4;
constexpr uint16_t kVertexBlendWeights = 0x200;  // the part's vertices carry bone indices and weights

constexpr uint32_t kAddressModes[3] = {platform::kTexAddressWrap, platform::kTexAddressMirror,
                                       platform::kTexAddressClamp};

// Nibble 0 is wrap, 1 mirror and 2 clamp; any other value falls back to wrap.
uint32_t AddressMode(uint32_t nibble) {
  return nibble < 3 ? kAddressModes[nibble] : platform::kTexAddressWrap;
}

// Only nibble 2 selects linear filtering; every other value gives point filtering.
uint32_t FilterMode(uint32_t nibble) {
  return nibble == 2 ? platform::kTexFilterLinear : platform::kTexFilterPoint;
}

// Binds the sampler set of a sub-part: entry i goes to stage i.
void BindSamplers(RenderCore& core, const ModelMeshPart& part, int32_t subPart,
                  const Material* material) {
  // The draw parameters' list wins and the default list is the fallback; with neither, or without
  // a sampler set, nothing is bound and the scale registers keep their old values.
  const TextureList* textures = core.drawParams.textureList;
  if (textures == nullptr) textures = TextureList::DefaultInstance();
  const ModelSamplerSetHeader* set = part.SamplerSetOf(subPart);
  if (textures == nullptr || set == nullptr) return;
  RenderContext& context = core.GetCurrentContext();
  // Stages the set does not fill keep a scale of 1.
  float scales[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
  const uint32_t count = set->count < kStages ? set->count : kStages;
  for (uint32_t i = 0; i < count; ++i) {
    ModelSamplerEntry entry;
    std::memcpy(&entry, SamplerSetEntry(*set, static_cast<int32_t>(i)), sizeof entry);
    textures->BindEntry(entry.texture, core, i);
    // Addressing passes the high nibble first, while filtering below passes the low nibble first:
    // addressing 0x21 gives clamp, then mirror.
    context.SetSamplerAddress(i, AddressMode(entry.addressing >> 4u),
                              AddressMode(entry.addressing & 15u));
    const bool materialFilters =
        material != nullptr && (material->renderFlags.filterMask >> i & 1u) != 0;
    // A set bit i in the material's filterMask means the material owns stage i's filtering, so the
    // sub-part's own filters are skipped.
    if (!materialFilters) {
      context.SetSamplerFilter(i, FilterMode(entry.filters & 15u), FilterMode(entry.filters >> 4u),
                               platform::kTexFilterLinear, 1);
    }
    // Stage i fills pair i % 2 of row i / 2: stage 3 writes scales[1][2] and scales[1][3].
    scales[i / 2][(i % 2) * 2] = entry.scaleU;
    scales[i / 2][(i % 2) * 2 + 1] = entry.scaleV;
  }
  context.Writer().SetVertexShaderConstantF(kTexScaleRegister, scales[0], 2);
}

// Copies the three stored rows of every palette slot's skin matrix into one upload.
void UploadPalette(RenderCore& core, const ModelSubPartRecord& subPart, const PoseBuffer& pose,
                   uint32_t reg) {
  float rows[kPaletteSlots * 12];
  // A palette larger than 24 drops its extra entries instead of overrunning rows and the
  // previous-pose registers.
  int32_t slots = subPart.paletteSize < kPaletteSlots ? subPart.paletteSize : kPaletteSlots;
  const Mat44* skin = pose.Skin();
  for (int32_t j = 0; j < slots; ++j) {
    const int16_t node = SubPartPaletteNode(subPart, j);
    if (node >= 0 && node < pose.nodeCount) {
      // 48 bytes are the first three rows of four floats; the fourth row of the skin matrix is
      // never uploaded.
      std::memcpy(&rows[12 * j], skin[node].m[0], 48);
    } else {
      // A palette entry naming no node of this pose gets the identity, so its vertices stay in
      // model space.
      static const float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
      std::memcpy(&rows[12 * j], kIdentityRows, 48);
    }
  }
  // The count is in registers, three per slot: 24 slots upload 72 registers. An empty palette
  // uploads nothing.
  if (slots > 0) {
    core.GetCurrentContext().Writer().SetVertexShaderConstantF(reg, rows,
                                                               static_cast<uint32_t>(3 * slots));
  }
}

void RecordDraw(RenderCore& core, const ModelMeshPart& part, const ModelSubPartRecord& subPart) {
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  const uint32_t vertices = part.record->vertexCount;
  // Mode 0 is a list, with 36 indices giving 12 triangles. Mode 1 is a strip of indexCount - 2
  // triangles, guarded so fewer than three indices draw nothing. Any other mode records no draw.
  if (part.record->primitiveMode == 0) {
    writer.DrawIndexedPrimitive(platform::kPrimTriangleList, subPart.indexCount / 3u, 0, vertices,
                                0);
  } else if (part.record->primitiveMode == 1 && subPart.indexCount >= 3) {
    writer.DrawIndexedPrimitive(platform::kPrimTriangleStrip, subPart.indexCount - 2u, 0,
                                vertices, 0);
  }
}

// Rows r = 1-8 of a material's override block count while flag bit r - 1 is set.
void CopyOverrideBlock(GlobalShaderParams& params, const MaterialOverrideBlock& block) {
  for (uint32_t r = 0; r < 8; ++r) {
    // Rows whose bit is clear are zeroed rather than left over from an earlier sub-part: flags
    // 0x05 copies rows 0 and 2 only.
    params.materialOverride[r] = (block.flags >> r & 1u) != 0 ? block.rows[r] : Vec4{0, 0, 0, 0};
  }
}

// Sets up what the sub-part is drawn with; returns the material to restore afterwards (null
// when none was set up) and whether it is two-sided.
Material* SetupMaterial(RenderCore& core, const ModelMeshPart& part, int32_t subPart,
                        int32_t materialIndex, const PosePair& poses, int32_t* twoSided) {
  *twoSided = 0;
  // A forced program overrides both material paths below. Returning null means nothing is restored
  // afterwards and the sub-part is drawn one-sided.
  if (core.forcedProgram >= 0) {
    const Material* forced = MaterialLibrary::DefaultInstance().MaterialAt(core.forcedProgram);
    if (forced != nullptr) forced->Apply(core);
    return nullptr;
  }
  const MaterialLibrary* library = core.drawParams.materialLibrary;
  // RenderSimple clears kDrawUseMaterials, so its draws always take this default-technique path.
  if ((core.drawParams.flags & kDrawUseMaterials) == 0 || library == nullptr) {
    const Material* fallback =
        MaterialLibrary::DefaultInstance().MaterialAt(static_cast<int32_t>(core.drawParams.defaultTechnique));
    if (fallback != nullptr) fallback->Apply(core);
    return nullptr;
  }
  Material* material = library->MaterialAt(materialIndex);
  const PoseBuffer* pose = poses.current;
  // A block with no flags set leaves the shader's override rows as they already are.
  if (pose != nullptr && materialIndex >= 0 && materialIndex < pose->materialCount &&
      pose->Materials()[materialIndex].flags != 0) {
    CopyOverrideBlock(core.shaderParams, pose->Materials()[materialIndex]);
  }
  // An index of -1, or one the library has no material for, binds the default program and uploads
  // the world-view-projection matrix directly.
  if (material == nullptr) {
    const ShaderLibrary& programs = ShaderLibrary::Instance();
    const ShaderProgram* program = programs.At(programs.defaultProgram);
    if (program != nullptr) program->Bind(core);
    core.shaderParams.UploadWorldViewProjection();
    return nullptr;
  }
  const DrawnPart drawn{&part, subPart};
  *twoSided = material->SetupRenderStates(core, part.subParts[subPart], &drawn, &poses);
  material->Apply(core);
  return material;
}

void DrawSubPart(RenderCore& core, const ModelMeshPart& part, int32_t subPart,
                 int32_t materialIndex, const PosePair& poses, bool skinned) {
  const ModelSubPartRecord& record = *part.subParts[subPart];
  int32_t twoSided = 0;
  Material* material = SetupMaterial(core, part, subPart, materialIndex, poses, &twoSided);
  // Samplers are bound after the material is set up because BindSamplers reads the material's
  // filterMask.
  if ((core.drawParams.flags & kDrawBindTextures) != 0) {
    BindSamplers(core, part, subPart, material);
  }
  VertexDeclarationTable::Instance().Bind(part.declaration, core);
  VertexBufferManager::Instance().BindStream(part.vertexBuffer, core);
  IndexBufferManager::Instance().BindIndices(core, part.indexBuffers[subPart]);
  // Rigid sub-parts upload no palette; their placement comes from SetWorld in DrawVariant.
  if (skinned) {
    UploadPalette(core, record, *poses.current, kPaletteRegister);
    if ((core.drawParams.flags & kDrawPreviousPalette) != 0 && poses.previous != nullptr) {
      UploadPalette(core, record, *poses.previous, kPreviousPaletteRegister);
    }
  }
  // A two-sided sub-part is recorded twice: first with clockwise culling, then after the cached
  // cull mode is restored, by the draw below that every sub-part gets.
  if (twoSided != 0) {
    RenderContext& context = core.GetCurrentContext();
    const uint32_t cached = context.state.cullMode;
    context.SetCullMode(platform::kCullCw);
    RecordDraw(core, part, record);
    context.SetCullMode(cached);
  }
  RecordDraw(core, part, record);
  // Only a material returned by SetupMaterial changed render states that need undoing.
  if (material != nullptr) material->RestoreRenderStates(core);
}

bool PartVisible(RenderCore& core, const ModelMeshPart& part) {
  CullSphere sphere;
  // The part's sphere is tested against the world matrix that SetWorld last stored. Spheres that
  // straddle a plane still count as visible; only kSphereOutside culls.
  std::memcpy(&sphere, part.record->sphere, sizeof sphere);
  Vec4 centre;
  return TestSphereInFrustum(core.shaderParams.world, core.drawParams.cullView, centre,
                             core.drawParams.frustum, sphere) != kSphereOutside;
}

void SetWorld(RenderCore& core, const Mat44& world, const Mat44& previous) {
  GlobalShaderParams& params = core.shaderParams;
  params.world = world;
  params.previousWorld = previous;
  // Marking these matrices dirty makes the derived world-view products be rebuilt from the new
  // world before the next upload.
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection;
  ++Renderer::Instance().meshDrawCount;
}

// A variant is drawn skinned when the pose has skin matrices and its parts carry blend weights;
// rigid parts of a posed model follow their variant's node instead.
bool IsSkinned(const ModelMeshVariant& variant, const PoseBuffer& pose) {
  // Without valid skin matrices, even weighted parts are drawn rigid under their variant's node.
  if (pose.skinValid == 0) return false;
  for (int32_t p = 0; p < variant.partCount; ++p) {
    // A single weighted part is enough to draw the whole variant skinned.
    if ((variant.parts[p].record->vertexFlags & kVertexBlendWeights) != 0) return true;
  }
  return false;
}

void DrawVariant(RenderCore& core, const ModelMeshInstance& instance, const ModelMeshVariant& variant,
                 const PosePair& poses, bool skinned) {
  if (!skinned) {
    Mat44 node;
    // A node outside the skeleton places the variant at the root alone, through the identity.
    if (variant.node >= 0 && variant.node < poses.current->nodeCount) {
      node = poses.current->World()[variant.node];
    } else {
      Mat44Identity(node);
    }
    Mat44 world;
    Mat44 previous;
    Mat44Multiply(world, node, poses.current->Root());
    // The previous world matrix pairs the current node matrix with the previous root, so only the
    // root's motion reaches it.
    Mat44Multiply(previous, node, poses.previous->Root());
    SetWorld(core, world, previous);
  }
  const bool cull = (core.drawParams.flags & kDrawCullFrustum) != 0;
  for (int32_t p = 0; p < variant.partCount; ++p) {
    const ModelMeshPart& part = variant.parts[p];
    // Skinned parts are never culled per part; only Render's whole-model sphere test can drop
    // them.
    if (cull && !skinned && !PartVisible(core, part)) continue;
    for (int32_t k = 0; k < part.subPartCount; ++k) {
      // Without a material table every sub-part gets -1, which sends SetupMaterial to the default
      // program when materials are in use.
      const int32_t material = instance.materials != nullptr ? instance.materials[part.materialSlot + k] : -1;
      DrawSubPart(core, part, k, material, poses, skinned);
    }
  }
}

}  // namespace

void ModelMeshInstance::Draw(RenderCore& core, const PosePair& poses, int32_t meshIndex) const {
  const PoseBuffer& pose = *poses.current;
  // A hidden mesh has variant word -1 and is skipped, as is an index beyond the pose's meshes.
  if (meshIndex < 0 || meshIndex >= pose.meshCount) return;
  const int32_t variant = pose.MeshWords()[meshIndex];
  if (variant < 0 || variant >= mesh->variantCount) return;
  GlobalShaderParams& params = core.shaderParams;
  const ModelMeshVariant& shown = mesh->variants[variant];
  const bool skinned = IsSkinned(shown, pose);
  // Skinned vertices are placed by the palette, so the world matrix is just the root.
  // skinningSwitch tells the shader which path to take.
  if (skinned) {
    SetWorld(core, pose.Root(), poses.previous->Root());
    params.skinningSwitch = 1;
  } else {
    params.skinningSwitch = 0;
  }
  DrawVariant(core, *this, shown, poses, skinned);
}

void ModelInstance::Draw() { Draw(Renderer::Instance().Core()); }

void ModelInstance::Draw(RenderCore& core) {
  // Committing first guarantees skin matrices for the current pose.
  if (!committed_) CommitPose();
  PoseBuffer* current = GetPose(0);
  // Before a second pose is committed, GetPose(1) can be null; the current pose then stands in as
  // the previous one.
  PoseBuffer* previous = GetPose(1);
  Render(core, PosePair{current, previous != nullptr ? previous : current});
}

int32_t ModelInstance::Render(RenderCore& core, const PosePair& poses) {
  if (poses.current == nullptr) return 0;
  // Callers may pass no previous pose; the current one stands in, so the previous-root reads below
  // always have a target.
  const PosePair pair{poses.current, poses.previous != nullptr ? poses.previous : poses.current};
  // The whole-model test runs only for skinned poses. Its sphere of boundRadius_ (1.5 unless
  // SetBoundRadius changes it) sits at the base node placed by the root, or at the root when the
  // base node is out of range.
  if ((core.drawParams.flags & kDrawCullFrustum) != 0 && pair.current->skinValid != 0) {
    const int32_t base = model_->skeleton.BaseNode();
    Mat44 placement = pair.current->Root();
    if (base >= 0 && base < pair.current->nodeCount) {
      Mat44Multiply(placement, pair.current->World()[base], pair.current->Root());
    }
    CullSphere sphere = {};
    sphere.radius = boundRadius_;
    sphere.radiusSquared = boundRadiusSquared_;
    Vec4 centre;
    if (TestSphereInFrustum(placement, core.drawParams.cullView, centre, core.drawParams.frustum,
                            sphere) == kSphereOutside) {
      return 0;
    }
  }
  // Each mesh chooses its own variant and skinning from the pose.
  for (int32_t m = 0; m < meshCount_; ++m) meshInstances_[m].Draw(core, pair, m);
  return 1;
}

int32_t ModelInstance::RenderSimple(RenderCore& core, const PosePair& poses) {
  const ShaderLibrary& programs = ShaderLibrary::Instance();
  // The flags are saved and restored around Render, so clearing kDrawUseMaterials affects only
  // this draw.
  const ShaderProgram* simple = programs.At(programs.FindProgram("SimpleDif_W"));
  if (simple != nullptr) simple->Bind(core);
  const uint32_t flags = core.drawParams.flags;
  core.drawParams.flags &= ~kDrawUseMaterials;
  const int32_t drawn = Render(core, poses);
  core.drawParams.flags = flags;
  return drawn;
}

// Capture-free lambdas convert to the plain function pointers the table holds.
ModelDrawFunction const kModelDrawFunctions[2] = {
    [](ModelInstance& instance, RenderCore& core, const PosePair& poses) {
      return instance.Render(core, poses);
    },
    [](ModelInstance& instance, RenderCore& core, const PosePair& poses) {
      return instance.RenderSimple(core, poses);
    },
};
