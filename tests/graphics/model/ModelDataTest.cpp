/*
 * Builds ModelInstance objects from EMO bytes written by the datagen writer, mostly the skinned
 * quad of QuadModel, and checks the model data they share. The checks cover counts and records
 * read in place, vertex and index buffers and declarations, the most-used bone per sub-part, pose
 * blocks sized by the material count, and skin matrices. Model data is cached per source buffer in
 * a ModelDataCache and reference-counted by its instances. Malformed files must give no instance,
 * and tests delete every instance they make.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <strings.h>
#include <vector>

#include "ModelFixture.h"
#include "graphics/material/MaterialLookup.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"

namespace {

using datagen::Bytes;

// A skinned quad of four vertices on the chain skeleton: one mesh with two variants, the first
// with one part of two sub-parts, the second with a strip part.
datagen::ModelSpec QuadModel() {
  // Part 0 has four 28-byte vertices (112 bytes), and its sampler set 0 has one entry while set 1
  // has none. Sub-part 0 indexes vertices 0 to 2 with a three-node palette. Sub-part 1 has six
  // indices and a palette of nodes 2 and 1. The strip part holds three zeroed 12-byte vertices and
  // five indices.
  datagen::ModelSpec spec;
  spec.skeleton = ChainSkeleton();
  datagen::PartSpec part;
  part.vertexFlags = 0x201;
  part.vertexCount = 4;
  part.stride = 28;
  part.vertices = datagen::SkinnedVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                           {2, 2, 2, 1});
  part.samplerSets = {{{3, 2, 1, 0, 2, 1.0f, 2.0f}}, {}};
  part.subParts = {{{0, 0, 0, 1}, 0, {0, 1, 2}, {0, 1, 2}, "Skin"},
                   {{1, 1, 1, 1}, 1, {0, 2, 3, 3, 1, 0}, {2, 1}, "cloth"}};
  part.sphere = {0.5f, 0.5f, 0, 2};
  datagen::PartSpec strip;
  strip.vertexFlags = 0x001;
  strip.vertexCount = 3;
  strip.stride = 12;
  strip.vertices.assign(36, 0);
  strip.primitiveMode = 1;
  strip.subParts = {{{0, 0, 0, 1}, 0, {0, 1, 2, 1, 0}, {}, "Unknown"}};
  // One mesh with variants on nodes 0 and 2; the second variant holds the strip.
  spec.meshes = {{{{0, {part}}, {2, {strip}}}}};
  return spec;
}

// Looks names up by a linear, case-blind scan and returns the first match's position, or -1 when
// none matches.
class FakeLibrary : public MaterialLookup {
 public:
  int32_t FindMaterial(const char* name) const override {
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
      if (strcasecmp(names[i], name) == 0) return i;
    }
    return -1;
  }
  std::vector<const char*> names;
};

}  // namespace

TEST_F(ModelTest, ModelDataHoldsTheFileAsWritten) {
  const Bytes file = datagen::WriteEmo(QuadModel());
  ModelInstance* instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(instance, nullptr);
  const ModelData& model = instance->Model();
  // subPartTotal counts the sub-parts of both variants, 2 + 1. The radius 2 gives
  // sphereRadiusSquared 4. SubPartIndex and SubPartPaletteNode read sub-part 1's fifth index, 1,
  // and its first palette node, 2.
  EXPECT_EQ(model.nodeCount, 3);
  EXPECT_EQ(model.meshCount, 1);
  EXPECT_EQ(model.materialCount, 256);  // 0 in the file
  EXPECT_EQ(model.referenceCount, 1);
  ASSERT_EQ(model.meshes[0].variantCount, 2);
  EXPECT_EQ(model.meshes[0].subPartTotal, 3);
  EXPECT_EQ(model.meshes[0].variants[1].node, 2);

  const ModelMeshPart& part = model.meshes[0].variants[0].parts[0];
  EXPECT_EQ(part.subPartCount, 2);
  EXPECT_EQ(part.record->primitiveMode, 0);
  EXPECT_FLOAT_EQ(part.record->sphere[3], 2.0f);
  EXPECT_FLOAT_EQ(part.record->sphereRadiusSquared, 4.0f);
  EXPECT_EQ(std::string(part.subParts[1]->materialName), "cloth");
  EXPECT_EQ(SubPartIndex(*part.subParts[1], 4), 1);
  EXPECT_EQ(SubPartPaletteNode(*part.subParts[1], 0), 2);
  ASSERT_NE(part.SamplerSetOf(0), nullptr);
  const ModelSamplerEntry* sampler = SamplerSetEntry(*part.SamplerSetOf(0), 0);
  EXPECT_EQ(sampler->texture, 3);
  EXPECT_EQ(sampler->addressing, 0x21);
  EXPECT_EQ(sampler->filters, 0x20);
  EXPECT_FLOAT_EQ(sampler->scaleV, 2.0f);
  EXPECT_EQ(part.SamplerSetOf(1)->count, 0);

  // Buffers hold the file's bytes; the declaration is the first whose flags are 0x201.
  const VertexBufferEntry* vertices = VertexBufferManager::Instance().Get(part.vertexBuffer);
  ASSERT_NE(vertices, nullptr);
  EXPECT_EQ(vertices->stride, 28u);
  const std::vector<uint8_t>* bytes = device.BufferBytes(vertices->buffer);
  ASSERT_NE(bytes, nullptr);
  // 4 vertices × 28-byte stride = 112 bytes, compared with the vertex data held in the file.
  EXPECT_EQ(std::memcmp(bytes->data(), part.VertexData(), 112), 0);
  const IndexBufferEntry* indices = IndexBufferManager::Instance().Get(part.indexBuffers[1]);
  ASSERT_NE(indices, nullptr);
  // Sub-part 1's six indices take 12 bytes, two per index.
  EXPECT_EQ(indices->size, 12u);
  EXPECT_EQ(part.declaration, 18);
  EXPECT_EQ(VertexDeclarationTable::Instance().At(part.declaration)->flags, 0x201u);
  // By the same first-match rule, the strip part's flags 0x001 give declaration 0.
  EXPECT_EQ(model.meshes[0].variants[1].parts[0].declaration, 0);

  // World binds: local x parent's world.
  ExpectMatrixNear(model.worldBinds[2], ToMat44(datagen::TranslationMatrix(2, 0, 0)));
  instance->Delete();
  // Deleting the only instance returns every vertex and index buffer to the pools.
  EXPECT_EQ(VertexBufferManager::Instance().Pool().Used(), 0u);
  EXPECT_EQ(IndexBufferManager::Instance().Pool().Used(), 0u);
}

TEST_F(ModelTest, MostUsedBoneCountsFirstBlendIndexVotesPerPaletteSlot) {
  const Bytes file = datagen::WriteEmo(QuadModel());
  ModelInstance* instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(instance, nullptr);
  const ModelMesh& mesh = instance->Model().meshes[0];
  // Sub-part 0 indexes vertices on slot 2 only; sub-part 1 has a palette of 2, so slot 2 does
  // not count and slot 1 (vertex 3 twice and vertex 1) wins; no blend indices: -1.
  EXPECT_EQ(mesh.variants[0].parts[0].mostUsedBone[0], 2);
  EXPECT_EQ(mesh.variants[0].parts[0].mostUsedBone[1], 1);
  EXPECT_EQ(mesh.variants[1].parts[0].mostUsedBone[0], -1);
  instance->Delete();

  // A tie goes to the lower slot.
  datagen::ModelSpec spec = QuadModel();
  datagen::PartSpec& part = spec.meshes[0].variants[0].parts[0];
  part.vertices = datagen::SkinnedVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                           {1, 0, 1, 0});
  // The first blend indices per vertex are now 1, 0, 1, 0. Sub-part 0's indices 1, 0, 2, 3 then
  // vote slot 0 twice and slot 1 twice, and the tie picks slot 0.
  part.subParts[0].indices = {1, 0, 2, 3};
  const Bytes tie = datagen::WriteEmo(spec);
  instance = ModelInstance::Create(tie.data(), static_cast<uint32_t>(tie.size()));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Model().meshes[0].variants[0].parts[0].mostUsedBone[0], 0);
  instance->Delete();

  // No slot of the palette gets a vote (sub-part 1's vertices name slot 2, beyond its palette of
  // 2): every count ties at zero and the lowest slot, 0, wins; -1 is only for parts without
  // blend indices.
  part.vertices = datagen::SkinnedVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                           {2, 2, 2, 2});
  part.subParts[1].indices = {0, 1, 2};
  const Bytes none = datagen::WriteEmo(spec);
  instance = ModelInstance::Create(none.data(), static_cast<uint32_t>(none.size()));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Model().meshes[0].variants[0].parts[0].mostUsedBone[1], 0);
  instance->Delete();
}

// A material count of 5 in the file sizes every pose block in the ring. Each block starts with
// mesh word 0 and zero flags on its last material, index 4.
TEST_F(ModelTest, MaterialCountFromTheFileSizesThePoseBlocks) {
  datagen::ModelSpec spec = QuadModel();
  spec.materialCount = 5;
  const Bytes file = datagen::WriteEmo(spec);
  ModelInstance* instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->MaterialCount(), 5);
  for (int32_t p = 0; p < ModelInstance::kRingSize; ++p) {
    EXPECT_EQ(instance->Pose(p)->materialCount, 5);
    EXPECT_EQ(instance->Pose(p)->MeshWords()[0], 0);
    EXPECT_EQ(instance->Pose(p)->Materials()[4].flags, 0u);
  }
  instance->Delete();
}

// Model data is shared by source address. Two instances of one buffer share it with reference
// count 2, while an equal copy at another address gets its own cache entry. The entry of a and b
// stays until both are deleted.
TEST_F(ModelTest, InstancesOfOneBufferShareTheModelData) {
  const Bytes file = datagen::WriteEmo(QuadModel());
  const uint32_t size = static_cast<uint32_t>(file.size());
  ModelDataCache& cache = ModelDataCache::DefaultInstance();
  ModelInstance* a = ModelInstance::Create(file.data(), size);
  ModelInstance* b = ModelInstance::Create(file.data(), size);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(&a->Model(), &b->Model());
  EXPECT_EQ(a->Model().referenceCount, 2);
  EXPECT_EQ(cache.Count(), 1);
  const Bytes copy = file;  // another buffer: other model data
  ModelInstance* c = ModelInstance::Create(copy.data(), size);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(&c->Model(), &a->Model());
  EXPECT_EQ(cache.Count(), 2);
  a->Delete();
  EXPECT_EQ(cache.Count(), 2);
  b->Delete();
  c->Delete();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(device.LiveResources(platform::RecordedKind::kVertexBuffer), 0u);
}

// CreateWithCache puts the model data only in the given cache, and Delete releases it from there.
TEST_F(ModelTest, AnInstanceReleasesItsModelDataInItsOwnCache) {
  const Bytes file = datagen::WriteEmo(QuadModel());
  ModelDataCache own;
  ModelInstance* instance =
      ModelInstance::CreateWithCache(file.data(), static_cast<uint32_t>(file.size()), own);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(own.Count(), 1);
  EXPECT_EQ(ModelDataCache::DefaultInstance().Count(), 0);
  instance->Delete();
  EXPECT_EQ(own.Count(), 0);
}

TEST_F(ModelTest, BadFilesGiveNoInstanceAndKeepNoBuffers) {
  const Bytes good = datagen::WriteEmo(QuadModel());
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes magic = good;
  magic[3] = 'X';
  cases.push_back({"magic", magic});
  Bytes order = good;
  order[4] = 0xFF;
  cases.push_back({"byte order", order});
  Bytes skeleton = good;
  skeleton[16] = 0xF0;
  cases.push_back({"skeleton offset", skeleton});
  Bytes list = good;
  list[14] = 0x7F;
  cases.push_back({"mesh list offset", list});

  datagen::ModelSpec spec = QuadModel();
  // Index 4 with four vertices, whose valid indices are 0 to 3.
  spec.meshes[0].variants[0].parts[0].subParts[0].indices[1] = 4;
  cases.push_back({"index past the vertices", datagen::WriteEmo(spec)});
  spec = QuadModel();
  // The chain skeleton has three nodes, so node 3 is one past the end, as for the variant node
  // below.
  spec.meshes[0].variants[0].parts[0].subParts[0].palette[1] = 3;
  cases.push_back({"palette node past the skeleton", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.meshes[0].variants[1].node = 3;
  cases.push_back({"variant node past the skeleton", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.meshes[0].variants[0].parts[0].vertices.resize(100);
  // 400 vertices of 28 bytes claim 11200 bytes against the 100 written.
  spec.meshes[0].variants[0].parts[0].vertexCount = 400;
  cases.push_back({"vertex count past the file", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.skeleton.nodes[1].parent = 2;
  cases.push_back({"parent after its child", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.skeleton.ik = {{0, 2, 0, 0, 1, 2, 7, 0}};
  cases.push_back({"IK node past the skeleton", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.skeleton.ik = {{1, 0, 0, 0, 1, 2, -1, -1, 0, 0, 0, 16}};
  cases.push_back({"IK record shorter than its kind", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.skeleton.baseNode = 5;
  cases.push_back({"base node past the skeleton", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.skeleton.groups = {{"arm", {0, 9}}};
  cases.push_back({"group node past the skeleton", datagen::WriteEmo(spec)});
  spec = QuadModel();
  spec.skeleton.mirrors = {{}, {}, {4}};
  cases.push_back({"mirror source past the skeleton", datagen::WriteEmo(spec)});

  for (const Case& c : cases) {
    EXPECT_EQ(ModelInstance::Create(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
              nullptr)
        << c.what;
  }
  // Every cut of a good file either fails or builds; neither reads past the cut.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    const Bytes prefix(good.begin(), good.begin() + static_cast<long>(cut));
    ModelInstance* instance =
        ModelInstance::Create(prefix.data(), static_cast<uint32_t>(prefix.size()));
    if (instance != nullptr) instance->Delete();
  }
  EXPECT_EQ(VertexBufferManager::Instance().Pool().Used(), 0u);
  EXPECT_EQ(IndexBufferManager::Instance().Pool().Used(), 0u);
}

TEST_F(ModelTest, SiblingLinksThatLoopAreRefused) {
  Bytes file = datagen::WriteEmo(QuadModel());
  // The skeleton offset is the 32-bit word at byte 16, and the node table offset, relative to the
  // skeleton, sits at its byte 8. Node records are 80 bytes, so node 1 starts at nodes + 80, and
  // both bytes of its field at 4 are cleared.
  const uint32_t skeleton = datagen::ReadU32(&file[16]);
  const uint32_t nodes = skeleton + datagen::ReadU32(&file[skeleton + 8]);
  // Node 1 names node 0 as its next sibling although node 0 is its parent.
  file[nodes + 80 + 4] = 0;
  file[nodes + 80 + 5] = 0;
  EXPECT_EQ(ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size())), nullptr);
}

// Without skeleton or mesh list an instance still builds, with no nodes, the default 256 materials
// and no valid skin after CommitPose.
TEST_F(ModelTest, AModelWithoutSkeletonOrMeshesStillMakesAnInstance) {
  datagen::ModelSpec spec;
  spec.hasSkeleton = false;
  spec.hasMeshList = false;
  const Bytes file = datagen::WriteEmo(spec);
  ModelInstance* instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->NodeCount(), 0);
  EXPECT_EQ(instance->MaterialCount(), 256);
  EXPECT_EQ(instance->FindNode("Root"), -1);
  instance->CommitPose();
  EXPECT_EQ(instance->CurrentPose().skinValid, 0);
  instance->Delete();
}

// FindNode wants the whole name without regard to case, so the prefix "Lowe" fails, and a null
// name gives -1. GetNodeChannelWord reads node 1's hasMotion as 1 and gives 0 for node 3, past the
// three nodes.
TEST_F(ModelTest, NodesAreFoundByNameWithoutRegardToCase) {
  const Bytes file = datagen::WriteEmo(QuadModel());
  ModelInstance* instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->FindNode("upper"), 1);
  EXPECT_EQ(instance->FindNode("LOWER"), 2);
  EXPECT_EQ(instance->FindNode("Lowe"), -1);
  EXPECT_EQ(instance->FindNode(nullptr), -1);
  instance->Channels()[1].hasMotion = 1;
  EXPECT_EQ(instance->GetNodeChannelWord(1), 1u);
  EXPECT_EQ(instance->GetNodeChannelWord(0), 0u);
  EXPECT_EQ(instance->GetNodeChannelWord(3), 0u);
  instance->Delete();
}

// MaterialOf takes variant, part and sub-part, and before BindMaterials every sub-part gives -1.
// With names CLOTH and skin, sub-part 0 ("Skin") finds 1 and sub-part 1 ("cloth") finds 0. Binding
// null returns them to -1.
TEST_F(ModelTest, MaterialsBindBySubPartNameOrStayUnbound) {
  const Bytes file = datagen::WriteEmo(QuadModel());
  ModelInstance* instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(instance, nullptr);
  const ModelMeshInstance& mesh = instance->MeshInstance(0);
  EXPECT_EQ(mesh.MaterialOf(0, 0, 0), -1);
  FakeLibrary library;
  library.names = {"CLOTH", "skin"};
  instance->BindMaterials(&library);
  EXPECT_EQ(mesh.MaterialOf(0, 0, 0), 1);
  EXPECT_EQ(mesh.MaterialOf(0, 0, 1), 0);
  EXPECT_EQ(mesh.MaterialOf(1, 0, 0), -1);  // "Unknown"
  EXPECT_EQ(mesh.MaterialOf(2, 0, 0), -1);  // no such variant
  instance->BindMaterials(nullptr);
  EXPECT_EQ(mesh.MaterialOf(0, 0, 1), -1);
  instance->Delete();
}

// With inverse binds the unposed skin matrices are identity. Node 2's bind is a translation by (2,
// 0, 0), so the new world (2, 1, 0) differs from it by one unit in y. A file without inverse binds
// gives skinValid 0.
TEST_F(ModelTest, SkinMatricesNeedInverseBinds) {
  datagen::ModelSpec spec = QuadModel();
  const Bytes skinned = datagen::WriteEmo(spec);
  spec.skeleton.inverseBinds = false;
  const Bytes rigid = datagen::WriteEmo(spec);

  ModelInstance* instance =
      ModelInstance::Create(skinned.data(), static_cast<uint32_t>(skinned.size()));
  ASSERT_NE(instance, nullptr);
  instance->CommitPose();
  EXPECT_EQ(instance->CurrentPose().skinValid, 1);
  Mat44 identity;
  Mat44Identity(identity);
  for (int32_t i = 0; i < 3; ++i) ExpectMatrixNear(instance->SkinMatrices()[i], identity);
  // Moved one unit up: the skin matrix carries the move, transposed.
  Mat44 up;
  Mat44Identity(up);
  up.m[3][1] = 1;
  instance->SetNodeWorldMatrix(2, ToMat44(datagen::TranslationMatrix(2, 1, 0)));
  instance->CommitPose();
  EXPECT_NEAR(instance->SkinMatrices()[2].m[1][3], 1.0f, 1e-5f);
  EXPECT_NEAR(instance->SkinMatrices()[2].m[3][1], 0.0f, 1e-5f);
  instance->Delete();

  instance = ModelInstance::Create(rigid.data(), static_cast<uint32_t>(rigid.size()));
  ASSERT_NE(instance, nullptr);
  instance->CommitPose();
  EXPECT_EQ(instance->CurrentPose().skinValid, 0);
  instance->Delete();
}
