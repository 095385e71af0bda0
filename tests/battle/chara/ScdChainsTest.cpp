// Dynamics chains: the "#BSR" block check, and the simulation of small hand-built chains on a
// model of a few nodes, against steps worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/chara/ScdChain.h"
#include "battle/chara/ScdChains.h"
#include "battle/chara/ScdFormat.h"
#include "core/Quat.h"
#include "graphics/model/ModelInstance.h"
#include "tests/support/ByteFields.h"
#include "tools/datagen/BsrWriter.h"
#include "tools/datagen/EmoWriter.h"

namespace {

using datagen::Bytes;

constexpr float kDt = 1.0f / 60.0f;
const std::string kLongName(33, 'N');   // one character over the limit
const std::string kLimitName(32, 'M');  // exactly at the limit

// ---- a hand-made block: header, one chain, one pinned record, two particles, one distance
// constraint, node names "PIN" and "TIP" ----

Bytes HandLaidChainBlock() {
  Bytes b(220, 0);
  std::memcpy(&b[0], "#BSR", 4);
  Put16(b, 4, 0xFFFE);
  Put16(b, 6, 36);
  Put16(b, 8, 1);
  Put16(b, 10, 2);
  Put32(b, 12, 1);   // one chain
  Put32(b, 16, 36);  // chain table
  Put32(b, 24, 40);  // node names
  Put32(b, 32, 48);  // collider names (none used)
  Put32(b, 36, 60);  // chain 0 at 60
  Put32(b, 40, 52);  // name 0 "PIN"
  Put32(b, 44, 56);  // name 1 "TIP"
  std::memcpy(&b[52], "PIN", 4);
  std::memcpy(&b[56], "TIP", 4);
  // Chain record at 60: gravity 10, drags 0, floor -5; arrays follow at 48 (pinned), 60
  // (particles), 132 (constraint).
  PutF(b, 60, 10.0f);
  PutF(b, 72, -5.0f);
  Put32(b, 76, 1);
  Put32(b, 80, 48);
  Put32(b, 84, 2);
  Put32(b, 88, 60);
  Put32(b, 92, 1);
  Put32(b, 96, 132);
  Put32(b, 100, 0);
  Put32(b, 104, 0);
  Put32(b, 108, 0);  // pinned: name 0, angles 0
  Put32(b, 120, 0);  // particle 0 on "PIN", mass 1
  PutF(b, 124, 1.0f);
  Put32(b, 156, 1);  // particle 1 on "TIP", mass 2
  PutF(b, 160, 2.0f);
  Put16(b, 192, 0);  // distance constraint 0 -> 1
  b[194] = 0;
  b[195] = 1;
  PutF(b, 196, 3.0f);  // k
  return b;
}

TEST(ScdBlockTest, AHandMadeBlockReadsItsRecords) {
  const Bytes b = HandLaidChainBlock();
  ScdBlock block;
  ASSERT_EQ(block.Bind(b.data(), static_cast<uint32_t>(b.size())), kOk);
  ASSERT_EQ(block.ChainCount(), 1u);
  const ScdChainRecord* chain = block.Chain(0);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->gravity, 10.0f);
  EXPECT_EQ(chain->floorHeight, -5.0f);
  EXPECT_EQ(block.Pinned(chain, 0)->nodeName, 0u);
  EXPECT_EQ(block.Particle(chain, 1)->nodeName, 1u);
  EXPECT_EQ(block.Particle(chain, 1)->mass, 2.0f);
  EXPECT_EQ(block.Constraint(chain, 0)->nodeB, 1);
  EXPECT_EQ(block.Constraint(chain, 0)->k, 3.0f);
  EXPECT_EQ(block.Particle(chain, 2), nullptr);
  EXPECT_EQ(block.Collider(chain, 0), nullptr);
  EXPECT_STREQ(block.NodeName(0), "PIN");
  EXPECT_STREQ(block.NodeName(1), "TIP");
  EXPECT_EQ(block.NodeName(0x40000000u), nullptr);
}

TEST(ScdBlockTest, BadBlocksAreRejectedWithTheirResult) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
  };
  const Case cases[] = {
      {"magic", 0, 0x52534224u, 4},           {"marker", 4, 0xFFFF, 2},
      {"header size", 6, 40, 2},              {"major", 8, 2, 2},
      {"minor", 10, 1, 2},                    {"chain table beyond the end", 16, 218, 4},
      {"chain count beyond the table", 12, 100, 4}, {"chain record beyond the end", 36, 190, 4},
      {"particles beyond the end", 88, 160, 4},    {"particle count", 84, 0x10000000u, 4},
      {"constraint offset overflow", 96, 0xFFFFFFF0u, 4},
  };
  for (const Case& c : cases) {
    Bytes b = HandLaidChainBlock();
    if (c.width == 4) Put32(b, c.at, c.value);
    else Put16(b, c.at, static_cast<uint16_t>(c.value));
    ScdBlock block;
    EXPECT_EQ(block.Bind(b.data(), static_cast<uint32_t>(b.size())), kErrBadData) << c.what;
    EXPECT_FALSE(block.IsBound()) << c.what;
    EXPECT_EQ(block.ChainCount(), 0u) << c.what;
  }
  const Bytes b = HandLaidChainBlock();
  ScdBlock block;
  EXPECT_EQ(block.Bind(nullptr, 100), kErrInvalid);
  EXPECT_EQ(block.Bind(b.data(), 35), kErrBadData);
  // Cut inside the constraint record.
  EXPECT_EQ(block.Bind(b.data(), 210), kErrBadData);
  EXPECT_EQ(block.Bind(b.data(), static_cast<uint32_t>(b.size())), kOk);
}

TEST(ScdBlockTest, TheWriterRoundTripsThroughTheReader) {
  datagen::BsrSpec spec;
  spec.nodeNames = {"A", "B"};
  spec.colliderNames = {"HEAD"};
  datagen::BsrChainSpec chain;
  chain.gravity = 9.5f;
  chain.drag1 = 0.25f;
  chain.pinned = {{0, 0.5f, -0.25f}};
  chain.particles = {{0, 1.0f, 0.1f, 2.0f}, {1, 0.5f, 0.2f, 3.0f, 4.0f, 0.5f, 0.25f, 0.75f}};
  chain.constraints = {datagen::BsrDistance(0, 1, 6.0f, 1.5f, 1.1f, 0.9f),
                       datagen::BsrTwoAxes(0, 1, 1.0f, 2.0f, 0.3f, 0.4f)};
  const float a[3] = {1, 2, 3}, bEnd[3] = {4, 5, 6};
  chain.colliders = {datagen::BsrSphere(0, 0.0f, 0.5f, 0.0f, 0.2f), datagen::BsrCapsule(0, -1, a, bEnd, 0.3f)};
  spec.chains = {chain, datagen::BsrChainSpec{}};
  const Bytes bytes = datagen::WriteBsr(spec);
  ScdBlock block;
  ASSERT_EQ(block.Bind(bytes.data(), static_cast<uint32_t>(bytes.size())), kOk);
  ASSERT_EQ(block.ChainCount(), 2u);
  const ScdChainRecord* c = block.Chain(0);
  EXPECT_EQ(c->gravity, 9.5f);
  EXPECT_EQ(c->drag1, 0.25f);
  EXPECT_EQ(block.Pinned(c, 0)->angleZ, -0.25f);
  const ScdParticleRecord* p = block.Particle(c, 1);
  EXPECT_EQ(p->mass, 0.5f);
  EXPECT_EQ(p->outward, 4.0f);
  EXPECT_EQ(p->velocityShare, 0.25f);
  EXPECT_EQ(p->twistFollow, 0.75f);
  EXPECT_EQ(block.Constraint(c, 0)->RestScale(), 1.5f);
  EXPECT_EQ(block.Constraint(c, 0)->value24, 0.9f);
  EXPECT_EQ(block.Constraint(c, 1)->type, kScdAngle);
  EXPECT_EQ(block.Constraint(c, 1)->LimitMode(), kScdLimitTwoAxes);
  EXPECT_EQ(block.Collider(c, 0)->SphereName(), 0);
  EXPECT_EQ(block.Collider(c, 1)->CapsuleName(1), -1);
  EXPECT_EQ(block.Collider(c, 1)->endB[2], 6.0f);
  EXPECT_STREQ(block.ColliderName(0), "HEAD");
  EXPECT_EQ(block.Chain(1)->particleCount, 0u);
}

// ---- simulation on a small model ----
//
// ROOT at the origin; PIN at (0, 1, 0) below it; TIP 0.5 along x from PIN, TIP2 0.5 further;
// "SCD_00_01_mituami" at (2, 0, 0); two nodes whose names are 33 and 32 characters long.
datagen::ModelSpec SmallModel() {
  datagen::ModelSpec spec;
  auto node = [&](const std::string& name, int16_t parent, float x, float y, float z) {
    datagen::SkeletonNodeSpec n;
    n.name = name;
    n.parent = parent;
    n.bind = datagen::TranslationMatrix(x, y, z);
    spec.skeleton.nodes.push_back(n);
  };
  node("ROOT", -1, 0, 0, 0);
  node("PIN", 0, 0, 1, 0);
  node("TIP", 1, 0.5f, 0, 0);
  node("TIP2", 2, 0.5f, 0, 0);
  node(kScdBraidRootName, 0, 2, 0, 0);
  node(kLongName, 0, 0, 3, 0);
  node(kLimitName, 0, 0, 4, 0);
  return spec;
}

class ScdChainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emo_ = datagen::WriteEmo(SmallModel());
    model_ = ModelInstance::Create(emo_.data(), static_cast<uint32_t>(emo_.size()));
    ASSERT_NE(model_, nullptr);
    Repose();
  }
  void TearDown() override {
    delete chains_;
    if (model_ != nullptr) model_->Delete();
  }
  // The nodes at their bind places again, under a root matrix moved by `offset`.
  void Repose(Vec4 offset = {0, 0, 0, 0}) {
    for (int32_t i = 0; i < model_->NodeCount(); ++i) model_->Channels()[i].flags = 0;
    model_->EvaluateNodes();
    Mat44Identity(model_->Root());
    model_->Root().m[3][0] = offset.x;
    model_->Root().m[3][1] = offset.y;
    model_->Root().m[3][2] = offset.z;
    Mat44Inverse(model_->SecondRoot(), model_->Root());
  }
  // Node names: 0 PIN, 1 TIP, 2 TIP2, 3 the braid root, 4 the long name, 5 the 32-character name.
  static datagen::BsrSpec Spec() {
    datagen::BsrSpec spec;
    spec.nodeNames = {"PIN", "TIP", "TIP2", kScdBraidRootName, kLongName, kLimitName};
    spec.colliderNames = {"PIN", "TIP", "ROOT", "NONE"};
    datagen::BsrChainSpec chain;
    chain.gravity = 10.0f;
    chain.floorHeight = -100.0f;
    chain.pinned = {{0, 0.0f, 0.0f}};
    chain.particles = {{0, 1.0f, 0.0f, 0.0f}, {1, 1.0f, 0.0f, 0.0f}};
    spec.chains = {chain};
    return spec;
  }
  void Build(const datagen::BsrSpec& spec) {
    block_ = datagen::WriteBsr(spec);
    delete chains_;
    chains_ = new ScdChains(block_.data(), static_cast<uint32_t>(block_.size()), model_);
    ASSERT_EQ(chains_->GetBlockResult(), kOk);
    chains_->Reset();
  }
  ScdChain* Chain(int32_t i = 0) { return chains_->GetChain(i); }
  ScdParticle* P(int32_t i) { return Chain()->Particle(i); }
  Vec4 NodePosition(int32_t node) {
    Mat44 m;
    model_->GetNodeWorldMatrix(node, m);
    return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
  }

  Bytes emo_;
  Bytes block_;
  ModelInstance* model_ = nullptr;
  ScdChains* chains_ = nullptr;
};

TEST_F(ScdChainsTest, AParticleFallsUnderGravityStepByStep) {
  Build(Spec());
  EXPECT_TRUE(P(0)->pinned);
  EXPECT_FALSE(P(1)->pinned);
  EXPECT_EQ(Chain()->StrandCount(), 1);
  EXPECT_EQ(Chain()->Strand(0).count, 2);
  // Step 1: F = (0, -10, 0), V = F dt = (0, -1/6, 0), X = (0.5, 1 - 1/360, 0).
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.y, -10.0f * kDt, 1e-6f);
  EXPECT_NEAR(P(1)->position.x, 0.5f, 1e-6f);
  EXPECT_NEAR(P(1)->position.y, 1.0f - 10.0f * kDt * kDt, 1e-6f);
  EXPECT_NEAR(P(1)->previous.y, 1.0f, 1e-6f);
  // Step 2: V = (0, -2/6, 0), X.y = 1 - 3/360; the pinned particle stays on its node.
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.y, -20.0f * kDt, 1e-6f);
  EXPECT_NEAR(P(1)->position.y, 1.0f - 30.0f * kDt * kDt, 1e-6f);
  EXPECT_NEAR(P(1)->beforePrevious.y, 1.0f, 1e-6f);
  EXPECT_EQ(P(0)->position.y, 1.0f);
  // The tip's node is written back where its particle is, its X axis turned toward it.
  const Vec4 tip = NodePosition(2);
  EXPECT_NEAR(tip.y, P(1)->position.y, 1e-6f);
  Mat44 pin;
  model_->GetNodeWorldMatrix(1, pin);
  const float dx = P(1)->position.x - P(0)->position.x, dy = P(1)->position.y - P(0)->position.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  EXPECT_NEAR(pin.m[0][0], dx / length, 1e-5f);
  EXPECT_NEAR(pin.m[0][1], dy / length, 1e-5f);
}

TEST_F(ScdChainsTest, ForcesPushOnceAndCallbacksEveryStep) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].gravity = 0.0f;
  spec.chains[0].particles[1].mass = 2.0f;
  Build(spec);
  // An external force of 1 on mass 2: V.x = 0.5 dt, X.x = 0.5 + 0.5 dt^2; then gone.
  chains_->AddExternalForce(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.x, 0.5f * kDt, 1e-7f);
  EXPECT_NEAR(P(1)->position.x, 0.5f + 0.5f * kDt * kDt, 1e-6f);
  EXPECT_EQ(chains_->GetExternalForce().x, 0.0f);
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.x, 0.5f * kDt, 1e-7f);
  EXPECT_NEAR(P(1)->position.x, 0.5f + 1.0f * kDt * kDt, 1e-6f);
  // A callback adds (0, 0, 4) to every particle each step: acceleration 2 on the free one.
  chains_->SetForceCallback([](ScdParticle* p) { p->force.z += 4.0f; });
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.z, 2.0f * kDt, 1e-7f);
  EXPECT_NEAR(P(1)->position.z, 2.0f * kDt * kDt, 1e-6f);
  EXPECT_EQ(P(0)->position.z, 0.0f);
}

TEST_F(ScdChainsTest, AHalfFrameStepIsHalfTheTime) {
  EXPECT_FLOAT_EQ(ScdStepSeconds(kFixedOne), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(ScdStepSeconds(kFixedOne / 2), 1.0f / 120.0f);
  EXPECT_FLOAT_EQ(ScdStepSeconds(FixedFromInt(3) + kFixedOne / 4), 3.25f / 60.0f);
  Build(Spec());
  chains_->Step(kFixedOne / 2);
  EXPECT_NEAR(P(1)->velocity.y, -10.0f / 120.0f, 1e-6f);
}

TEST_F(ScdChainsTest, TheFloorHoldsEveryParticle) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].floorHeight = 1.2f;
  Build(spec);
  chains_->Step(kFixedOne);
  EXPECT_EQ(P(1)->position.y, 1.2f);
  // The pinned one too.
  EXPECT_EQ(P(0)->position.y, 1.2f);
  chains_->SetFloorClamp(0);
  chains_->Step(kFixedOne);
  EXPECT_LT(P(1)->position.y, 1.2f);
}

TEST_F(ScdChainsTest, AStepOfZeroFollowsTheRootAndKeepsTheVelocities) {
  Build(Spec());
  chains_->Step(kFixedOne);
  const Vec4 velocity = P(1)->velocity;
  const Vec4 before = P(1)->position;
  // The whole model moves by (1, 0, 2): the strand comes along without simulating.
  Repose(Vec4{1.0f, 0.0f, 2.0f, 0.0f});
  chains_->Step(0);
  EXPECT_NEAR(P(1)->position.x, before.x + 1.0f, 1e-6f);
  EXPECT_NEAR(P(1)->position.y, before.y, 1e-6f);
  EXPECT_NEAR(P(1)->position.z, before.z + 2.0f, 1e-6f);
  EXPECT_EQ(P(0)->position.x, 1.0f);
  EXPECT_EQ(P(1)->velocity.y, velocity.y);
  EXPECT_EQ(P(1)->velocity.x, velocity.x);
  // The root's node keeps its place; the tip's node is written where its particle went.
  EXPECT_NEAR(NodePosition(1).x, 1.0f, 1e-6f);
  EXPECT_NEAR(NodePosition(2).z, P(1)->position.z, 1e-6f);
}

TEST_F(ScdChainsTest, ARootJumpOfTwoOrMoreAddsNoVelocity) {
  for (const float jump : {1.0f, 2.0f}) {
    datagen::BsrSpec spec = Spec();
    spec.chains[0].gravity = 0.0f;
    spec.chains[0].particles[1].positionShare = 0.5f;
    spec.chains[0].particles[1].velocityShare = 1.0f;
    Repose();
    Build(spec);
    chains_->Step(kFixedOne);
    Repose(Vec4{0.0f, 0.0f, jump, 0.0f});
    chains_->Step(kFixedOne);
    // Half the jump goes into the position; below 2 all of it into the velocity, then dt of
    // that velocity moves it on.
    const float velocity = jump < 2.0f ? jump : 0.0f;
    EXPECT_NEAR(P(1)->velocity.z, velocity, 1e-6f) << jump;
    EXPECT_NEAR(P(1)->position.z, 0.5f * jump + velocity * kDt, 1e-5f) << jump;
  }
}

TEST_F(ScdChainsTest, ParticlesAreHeldByTheirNodesStiffness) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].gravity = 0.0f;
  spec.chains[0].particles[1].stiffness = 6.0f;
  Build(spec);
  // Pulled 0.1 away from its node: F = 0.6 toward it, so V = -0.6 dt after one step.
  P(1)->position.y += 0.1f;
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.y, -0.6f * kDt, 1e-6f);
}

TEST_F(ScdChainsTest, DragSlowsAlongTheVelocity) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].gravity = 0.0f;
  spec.chains[0].drag1 = 0.5f;
  spec.chains[0].drag2 = 0.25f;
  Build(spec);
  // v = 2 along x: F = -(0.5 x 2 + 0.25 x 4) = -2, so V.x = 2 - 2 dt.
  P(1)->velocity = Vec4{2.0f, 0.0f, 0.0f, 0.0f};
  chains_->Step(kFixedOne);
  EXPECT_NEAR(P(1)->velocity.x, 2.0f - 2.0f * kDt, 1e-6f);
}

TEST_F(ScdChainsTest, TheBraidRootIsPinnedWithoutAPinnedRecord) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].pinned.clear();
  spec.chains[0].particles = {{3, 1.0f, 0.0f, 0.0f}, {1, 1.0f, 0.0f, 0.0f}};
  Build(spec);
  EXPECT_TRUE(P(0)->pinned);
  EXPECT_FALSE(P(1)->pinned);
  EXPECT_EQ(P(0)->offset.m[0][0], 1.0f);
  EXPECT_EQ(P(0)->offset.m[1][0], 0.0f);
  Repose(Vec4{0.0f, 0.5f, 0.0f, 0.0f});
  chains_->Step(kFixedOne);
  EXPECT_EQ(P(0)->position.x, 2.0f);
  EXPECT_EQ(P(0)->position.y, 0.5f);
  // No strand: nothing is written back and the free particle falls on its own.
  EXPECT_EQ(Chain()->StrandCount(), 0);
}

TEST_F(ScdChainsTest, ConstraintEndsMustNameAParticleOnAnExistingNodeOfAtMost32Characters) {
  struct Case {
    uint8_t nameB;
    uint16_t type;
    bool valid;
  };
  const Case cases[] = {{1, kScdDistance, true},  {4, kScdDistance, false},
                        {2, kScdDistance, false}, {1, 1, false},            {1, kScdAngle, true},
                        {200, kScdDistance, false}};
  for (const Case& c : cases) {
    datagen::BsrSpec spec = Spec();
    // A particle on the 32-character node makes that end resolvable; TIP2 has none.
    spec.chains[0].particles.push_back({5, 1.0f, 0.0f, 0.0f});
    datagen::BsrConstraintSpec constraint = datagen::BsrDistance(0, c.nameB, 1.0f, 1.0f, 1.0f, 1.0f);
    constraint.type = c.type;
    spec.chains[0].constraints = {constraint};
    Build(spec);
    EXPECT_EQ(Chain()->Constraint(0).invalid == 0, c.valid) << int(c.nameB) << " type " << c.type;
  }
  // The 32-character name itself resolves.
  datagen::BsrSpec spec = Spec();
  spec.chains[0].particles.push_back({5, 1.0f, 0.0f, 0.0f});
  spec.chains[0].constraints = {datagen::BsrDistance(0, 5, 1.0f, 1.0f, 1.0f, 1.0f)};
  Build(spec);
  EXPECT_EQ(Chain()->Constraint(0).invalid, 0);
  // Skipped constraints are stepped safely.
  chains_->Step(kFixedOne);
}

TEST_F(ScdChainsTest, ADistanceConstraintBindsItsRestAndLimits) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].constraints = {datagen::BsrDistance(0, 1, 2.0f, 1.5f, 1.2f, 0.8f)};
  Build(spec);
  const ScdConstraint& c = Chain()->Constraint(0);
  EXPECT_FLOAT_EQ(c.rest, 0.75f);
  EXPECT_FLOAT_EQ(c.maximum, 0.9f);
  EXPECT_FLOAT_EQ(c.minimum, 0.6f);
  EXPECT_EQ(c.a, P(0));
  EXPECT_EQ(c.b, P(1));
}

TEST_F(ScdChainsTest, TheDistanceSpringAndLimitWorkedByHand) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].pinned.clear();
  spec.chains[0].constraints = {datagen::BsrDistance(0, 1, 2.0f, 1.0f, 2.0f, 0.5f)};
  Build(spec);
  ScdConstraint c = Chain()->Constraint(0);  // rest 0.5, maximum 1.0, minimum 0.25
  ScdParticle a = *P(0), b = *P(1);
  c.a = &a;
  c.b = &b;
  struct Case {
    float length;
    float clamped;  // the length the spring reads
  };
  for (const Case& k : {Case{0.8f, 0.8f}, Case{3.0f, 1.0f}, Case{0.1f, 0.25f}}) {
    a.position = Vec4{0, 0, 0, 1};
    b.position = Vec4{k.length, 0, 0, 1};
    a.force = b.force = Vec4{};
    c.SpringForce();
    const float f = (k.clamped - 0.5f) * 2.0f;
    EXPECT_NEAR(b.force.x, -f, 1e-6f) << k.length;
    EXPECT_NEAR(a.force.x, f, 1e-6f) << k.length;
  }
  // A pinned end takes no force.
  a.pinned = 1;
  a.force = b.force = Vec4{};
  b.position = Vec4{0.8f, 0, 0, 1};
  c.SpringForce();
  EXPECT_EQ(a.force.x, 0.0f);
  EXPECT_NEAR(b.force.x, -0.6f, 1e-6f);
  // Beyond the maximum B is put back on it and loses its whole velocity along the constraint.
  b.position = Vec4{0.0f, 3.0f, 0.0f, 1.0f};
  b.velocity = Vec4{1.0f, 2.0f, 0.5f, 0.0f};
  c.LimitLength();
  EXPECT_NEAR(b.position.y, 1.0f, 1e-6f);
  EXPECT_EQ(b.velocity.x, 1.0f);
  EXPECT_NEAR(b.velocity.y, 0.0f, 1e-6f);
  EXPECT_EQ(b.velocity.z, 0.5f);
  // Below the minimum it is pushed out to it; within the limits nothing happens.
  b.position = Vec4{0.0f, 0.0f, -0.1f, 1.0f};
  c.LimitLength();
  EXPECT_NEAR(b.position.z, -0.25f, 1e-6f);
  b.position = Vec4{0.0f, 0.0f, 0.6f, 1.0f};
  b.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
  c.LimitLength();
  EXPECT_EQ(b.position.z, 0.6f);
  EXPECT_EQ(b.velocity.z, 3.0f);
}

TEST_F(ScdChainsTest, AnAngleSpringTurnsTowardTheRestDirection) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].constraints = {datagen::BsrCone(0, 1, 2.0f, 1.0f, 2.0f)};
  Build(spec);
  ScdConstraint c = Chain()->Constraint(0);
  ScdParticle a = *P(0), b = *P(1);
  c.a = &a;
  c.b = &b;
  // Rest: the pinned root's offset (identity) in ROOT's frame: +x. B at 0.1 rad above it, 2 away:
  // t = 0.1 x 4 / pi < 1 counts as 1, g = (1 + 2) x 2 = 6 along the part of r normal to c.
  const float theta = 0.1f;
  b.position = Vec4{2.0f * std::cos(theta), 1.0f + 2.0f * std::sin(theta), 0.0f, 1.0f};
  b.force = Vec4{};
  c.AngularSpringForce();
  EXPECT_NEAR(b.force.x, 6.0f * std::sin(theta) * std::sin(theta), 1e-4f);
  EXPECT_NEAR(b.force.y, -6.0f * std::sin(theta) * std::cos(theta), 1e-4f);
  // At a right angle t = 2: g = (1 x 4 + 2 x 2) x 2 = 16, straight back toward +x.
  b.position = Vec4{0.0f, 3.0f, 0.0f, 1.0f};
  b.force = Vec4{};
  c.AngularSpringForce();
  EXPECT_NEAR(b.force.x, 16.0f, 1e-4f);
  EXPECT_NEAR(b.force.y, 0.0f, 1e-4f);
  // Both coefficients zero: no force.
  ScdConstraintRecord still = *c.record;
  still.k = still.k2 = 0.0f;
  c.record = &still;
  b.force = Vec4{};
  c.AngularSpringForce();
  EXPECT_EQ(b.force.x, 0.0f);
}

TEST_F(ScdChainsTest, TheConeLimitKeepsTheDirectionWithinItsAngle) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].constraints = {datagen::BsrCone(0, 1, 0.0f, 0.0f, 0.5f)};
  Build(spec);
  ScdConstraint c = Chain()->Constraint(0);
  ScdParticle a = *P(0), b = *P(1);
  c.a = &a;
  c.b = &b;
  // B straight up from A (a right angle from +x), 2 away: u = normalise(r + (c - r) x 0.5 / (pi/2)).
  b.position = Vec4{0.0f, 3.0f, 0.0f, 1.0f};
  b.velocity = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
  c.LimitAngle();
  const float w = 0.5f / 1.5707964f;
  const float ux = 1.0f - w, uy = w, length = std::sqrt(ux * ux + uy * uy);
  EXPECT_NEAR(b.position.x, 2.0f * ux / length, 1e-5f);
  EXPECT_NEAR(b.position.y, 1.0f + 2.0f * uy / length, 1e-5f);
  const float along = (ux + uy) / length;
  EXPECT_NEAR(b.velocity.x, along * ux / length, 1e-5f);
  EXPECT_NEAR(b.velocity.z, 0.0f, 1e-6f);
  // Within the cone nothing moves.
  b.position = Vec4{2.0f, 1.1f, 0.0f, 1.0f};
  c.LimitAngle();
  EXPECT_EQ(b.position.y, 1.1f);
}

TEST_F(ScdChainsTest, TheTwoAxisLimitHoldsEachAxisSeparately) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].constraints = {datagen::BsrTwoAxes(0, 1, 0.0f, 0.0f, 0.2f, 0.3f)};
  Build(spec);
  ScdConstraint c = Chain()->Constraint(0);
  ScdParticle a = *P(0), b = *P(1);
  c.a = &a;
  c.b = &b;
  // 0.5 rad about z (in the x-y plane): the y turn is none, the z turn is cut to 0.3.
  b.position = Vec4{2.0f * std::cos(0.5f), 1.0f + 2.0f * std::sin(0.5f), 0.0f, 1.0f};
  c.LimitAngle();
  EXPECT_NEAR(b.position.x, 2.0f * std::cos(0.3f), 1e-5f);
  EXPECT_NEAR(b.position.y, 1.0f + 2.0f * std::sin(0.3f), 1e-5f);
  EXPECT_NEAR(b.position.z, 0.0f, 1e-5f);
  // 0.1 rad about z is within its limit: B stays (repositioned on the same direction).
  b.position = Vec4{2.0f * std::cos(0.1f), 1.0f + 2.0f * std::sin(0.1f), 0.0f, 1.0f};
  c.LimitAngle();
  EXPECT_NEAR(b.position.y, 1.0f + 2.0f * std::sin(0.1f), 1e-5f);
  // -0.5 rad about y (toward +z in the x-z plane): cut to the negative limit 0.2.
  b.position = Vec4{2.0f * std::cos(0.5f), 1.0f, 2.0f * std::sin(0.5f), 1.0f};
  c.LimitAngle();
  EXPECT_NEAR(b.position.x, 2.0f * std::cos(0.2f), 1e-5f);
  EXPECT_NEAR(b.position.z, 2.0f * std::sin(0.2f), 1e-5f);
}

TEST(ScdContactTest, SpheresAndCapsulesPushOut) {
  ScdContact contact;
  // 0.05 inside a sphere of 0.1: moved out by 0.05 + 1e-5, the normal velocity removed.
  ASSERT_TRUE(ScdTestSphere(Vec4{0.05f, 0, 0, 1}, 0.0f, Vec4{0, 0, 0, 1}, 0.1f, &contact));
  EXPECT_NEAR(contact.depth, 0.05f, 1e-7f);
  ScdParticle p;
  p.position = Vec4{0.05f, 0, 0, 1};
  p.velocity = Vec4{-1.0f, 2.0f, 0.0f, 0.0f};
  ScdResolveContact(&p, contact);
  EXPECT_NEAR(p.position.x, 0.10001f, 1e-7f);
  EXPECT_EQ(p.velocity.x, 0.0f);
  EXPECT_EQ(p.velocity.y, 2.0f);
  // Outward velocity is removed as well.
  p.velocity = Vec4{3.0f, 0.0f, 0.0f, 0.0f};
  ScdResolveContact(&p, contact);
  EXPECT_EQ(p.velocity.x, 0.0f);
  EXPECT_FALSE(ScdTestSphere(Vec4{0.2f, 0, 0, 1}, 0.05f, Vec4{0, 0, 0, 1}, 0.1f, &contact));

  struct Case {
    const char* what;
    Vec4 position;
    bool hit;
    Vec4 normal;
    float depth;
  };
  // A capsule from (0, 0, 0) to (0, 2, 0) of radius 0.3, particles of radius 0.1.
  const Case cases[] = {
      {"side", {0.3f, 1.0f, 0.0f, 1.0f}, true, {1, 0, 0, 0}, 0.1f},
      {"beside, out of reach", {0.5f, 1.0f, 0.0f, 1.0f}, false, {}, 0.0f},
      {"below end A", {0.0f, -0.2f, 0.0f, 1.0f}, true, {0, -1, 0, 0}, 0.2f},
      {"above end B", {0.0f, 2.25f, 0.0f, 1.0f}, true, {0, 1, 0, 0}, 0.15f},
      {"beyond end B", {0.0f, 2.5f, 0.0f, 1.0f}, false, {}, 0.0f},
  };
  for (const Case& c : cases) {
    ScdContact out{};
    const bool hit = ScdTestCapsule(c.position, 0.1f, Vec4{0, 0, 0, 1}, Vec4{0, 2, 0, 1}, 0.3f, &out);
    EXPECT_EQ(hit, c.hit) << c.what;
    if (!hit || !c.hit) continue;
    EXPECT_NEAR(out.normal.x, c.normal.x, 1e-6f) << c.what;
    EXPECT_NEAR(out.normal.y, c.normal.y, 1e-6f) << c.what;
    EXPECT_NEAR(out.depth, c.depth, 1e-6f) << c.what;
  }
}

TEST_F(ScdChainsTest, CollidersFollowTheirNodes) {
  datagen::BsrSpec spec = Spec();
  spec.chains[0].gravity = 0.0f;
  const float zero[3] = {0, 0, 0};
  // A sphere of 0.2 on TIP's rest place (PIN's frame, 0.5 along x) and a capsule from TIP down
  // to its parent PIN; a capsule naming a node that does not exist binds nothing.
  spec.chains[0].colliders = {datagen::BsrSphere(0, 0.5f, 0.0f, 0.0f, 0.2f),
                              datagen::BsrCapsule(1, -1, zero, zero, 0.1f),
                              datagen::BsrCapsule(3, 2, zero, zero, 0.1f)};
  Build(spec);
  EXPECT_TRUE(Chain()->Collider(0).bound);
  EXPECT_EQ(Chain()->Collider(1).nodeA, 2);
  EXPECT_EQ(Chain()->Collider(1).nodeB, 1);
  EXPECT_FALSE(Chain()->Collider(2).bound);
  // The free particle sits 0.05 above the sphere's centre: pushed up to 0.2 + 1e-5.
  P(1)->position = Vec4{0.5f, 1.05f, 0.0f, 1.0f};
  P(1)->velocity = Vec4{0.0f, -3.0f, 0.0f, 0.0f};
  Chain()->Collider(0).Collide(Chain()->Particle(0), Chain()->ParticleCount());
  EXPECT_NEAR(P(1)->position.y, 1.20001f, 1e-6f);
  EXPECT_EQ(P(1)->velocity.y, 0.0f);
  // The pinned particle lies inside the capsule but is never pushed.
  Chain()->Collider(1).Collide(Chain()->Particle(0), Chain()->ParticleCount());
  EXPECT_EQ(P(0)->position.y, 1.0f);
  EXPECT_EQ(P(0)->position.x, 0.0f);
}

TEST_F(ScdChainsTest, ABlockAtAnOddAddressStepsTheSame) {
  // Records of a packed block may lie anywhere: every record and name is read without assuming
  // alignment (the sanitizers of the test build check each load).
  datagen::BsrSpec spec = Spec();
  const float zero[3] = {0, 0, 0};
  spec.chains[0].colliders = {datagen::BsrSphere(0, 0.5f, -0.3f, 0.0f, 0.2f),
                              datagen::BsrCapsule(1, -1, zero, zero, 0.1f)};
  spec.chains[0].constraints = {datagen::BsrDistance(0, 1, 2.0f, 1.0f, 1.1f, 0.9f),
                                datagen::BsrCone(0, 1, 1.0f, 0.5f, 0.6f)};
  Build(spec);
  Bytes odd(block_.size() + 1);
  std::memcpy(odd.data() + 1, block_.data(), block_.size());
  ScdChains shifted(odd.data() + 1, static_cast<uint32_t>(block_.size()), model_);
  ASSERT_EQ(shifted.GetBlockResult(), kOk);
  shifted.Reset();
  for (int i = 0; i < 5; ++i) {
    chains_->Step(kFixedOne);
    Repose();
    shifted.Step(kFixedOne);
    Repose();
  }
  const ScdParticle* a = Chain()->Particle(1);
  const ScdParticle* b = shifted.GetChain(0)->Particle(1);
  EXPECT_EQ(a->position.x, b->position.x);
  EXPECT_EQ(a->position.y, b->position.y);
  EXPECT_EQ(a->velocity.y, b->velocity.y);
}

TEST_F(ScdChainsTest, ABadBlockGivesASetWithoutChains) {
  const Bytes good = datagen::WriteBsr(Spec());
  for (size_t at : {size_t{0}, size_t{4}, size_t{6}, size_t{8}, size_t{10}}) {
    Bytes bad = good;
    bad[at] ^= 0x01;
    ScdChains chains(bad.data(), static_cast<uint32_t>(bad.size()), model_);
    EXPECT_TRUE(chains.IsInvalid()) << at;
    EXPECT_EQ(chains.GetChainCount(), 0) << at;
    chains.Reset();
    chains.Step(kFixedOne);
    chains.Step(0);
    chains.FollowBones();
    chains.ApplyToBones(1);
  }
  ScdChains none(nullptr, 0, model_);
  EXPECT_EQ(none.GetBlockResult(), kErrInvalid);
  // Without a model every node is missing: the chains build, step and write nothing.
  ScdChains modelless(good.data(), static_cast<uint32_t>(good.size()), nullptr);
  EXPECT_EQ(modelless.GetChainCount(), 1);
  modelless.Reset();
  modelless.Step(kFixedOne);
  EXPECT_EQ(modelless.GetChain(0)->Particle(1)->node, -1);
}

}  // namespace
