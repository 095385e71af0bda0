// The collision passes between two generated characters standing close: push boxes that
// overlap are separated by the characters' shares (and against a wall the free one takes all of
// it), and attack boxes reach a defender only when the eligibility rules allow it.
#include <gtest/gtest.h>

#include <cstring>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/AttackBoxRecord.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterCollisionPasses.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CollisionBoxPool.h"
#include "core/Result.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"

namespace {

// A state-flag bit that makes a character give way: with it set, the other character takes the
// whole separation.
constexpr uint32_t kPushYields = 0x80000;

class CollisionPasses : public ::testing::Test {
 protected:
  // The request words 1 to 3 carry character id, costume and colour. The characters face each
  // other, but no interpreter or control is given, so only the collision calls move them.
  void SetUp() override {
    manager = CharacterDataManager::Instance();
    manager->Shutdown();
    ASSERT_EQ(manager->Initialize(), kOk);
    setup.Reset();
    setup.playerCount = 2;
    for (int32_t p = 0; p < 2; ++p) {
      setup.players[p].characterId = p;
      setup.players[p].costume = 0;
      setup.players[p].colour = 0;
      setup.players[p].vitality = setup.players[p].vitalityMax = FixedFromInt(1000);
      Write(p);
      ResourceRequest request(kRequestCharacter);
      request.words[1] = p;
      request.words[2] = 0;
      request.words[3] = 0;
      manager->Request(request, 1);
    }
    for (int32_t p = 0; p < 2; ++p) {
      characters[p] = new BattleCharacter(p);
      ASSERT_EQ(characters[p]->Setup(&setup), kOk);
    }
    characters[0]->SetOpponent(characters[1]);
    characters[1]->SetOpponent(characters[0]);
    RoundStartInfo start = {};
    start.setup = &setup;
    for (BattleCharacter* c : characters) {
      c->StartRound(&start);
      c->ComputeSideToFace();
      c->FaceOpponent();
    }
  }
  void TearDown() override {
    for (BattleCharacter* c : characters) delete c;
    manager->Shutdown();
  }
  void Write(int32_t id) {
    char path[256];
    MakeCommonPath(path, sizeof path, id);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id)));
    MakeCostumePath(path, sizeof path, id, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, 0)));
    MakeColourPath(path, sizeof path, id, 0, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, 0, 0)));
    MakeVoicePath(path, sizeof path, id);
    root.Write(path, datagen::BuildCharacterVoice(id));
  }
  // Places a character at x and rebuilds its points and boxes there.
  void Place(BattleCharacter* c, float x) {
    // Moving by the difference changes only x. The rebuild goes world matrix, model, point
    // matrices, points, body boxes, so the boxes end up at the new place, and previous transforms
    // are saved from that place.
    c->MovePositionX(x - c->GetPosition()->x);
    c->BuildWorldMatrix();
    c->UpdateModel();
    c->CopyPointMatrices(0xFFFFFFFFu);
    c->UpdatePoints(0xFFFFFFFFu);
    c->UpdateBodyBoxes();
    c->SavePreviousTransforms();
  }
  // The x extent of push box 1 (the hips).
  static void HipExtent(BattleCharacter* c, float* minX, float* maxX) {
    // The extent starts at corner 0 and widens over the other three corners, so a rotated box is
    // measured too.
    const CollisionBox& box = c->GetPushBox(1);
    *minX = *maxX = box.GetCorner(0).x;
    for (int32_t i = 1; i < 4; ++i) {
      *minX = std::min(*minX, box.GetCorner(i).x);
      *maxX = std::max(*maxX, box.GetCorner(i).x);
    }
  }
  // Places the two characters so that their hip push boxes overlap by the amount in x, with
  // only those boxes enabled.
  void OverlapHips(float overlap) {
    // Both start at plus and minus 0.5, then character 1 moves left by the gap plus the overlap.
    // For a gap of 0.2 and an overlap of 0.1 it goes to 0.5-0.2-0.1 = 0.2. A negative overlap
    // leaves a gap instead.
    Place(characters[0], -0.5f);
    Place(characters[1], 0.5f);
    float aMin, aMax, bMin, bMax;
    HipExtent(characters[0], &aMin, &aMax);
    HipExtent(characters[1], &bMin, &bMax);
    Place(characters[1], 0.5f - (bMin - aMax) - overlap);
    // Mask 1<<1 in mask slot 0 leaves only push box 1, the hips, in play.
    for (BattleCharacter* c : characters) c->SetEffectiveMask(0, 1u << 1);
  }
  // An attack box of player 0's pool k at its waist, reaching 0.5 in front with half sizes 0.3.
  CollisionBox* AttackBox(int32_t pool, uint32_t attributes, int32_t reach, int32_t enableBit, int32_t hitLimit) {
    // The record starts zeroed. Reach, the attribute word and the hit limit are written at raw
    // byte offsets 27, 28-29 and 32. The attribute word always carries kBoxOffsetInWorldAxes, so
    // the 0.5 offset is taken along world x.
    ScriptBoxRecord record;
    std::memset(&record, 0, sizeof record);
    record.offsetX = 0.5f;
    record.halfWidth = 0.3f;
    record.halfLength = 0.3f;
    record.enableBit = static_cast<int8_t>(enableBit);
    record.pool = static_cast<uint8_t>(pool);
    record.pointA = 0;
    record.pointB = -1;
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    bytes[27] = static_cast<uint8_t>(reach);
    const uint16_t word = static_cast<uint16_t>(attributes | kBoxOffsetInWorldAxes);
    std::memcpy(bytes + 28, &word, 2);
    bytes[32] = static_cast<uint8_t>(hitLimit);
    BattleCharacter* a = characters[0];
    a->SetBoxFromScript(&record, 0, 7);
    // The shape is built before the box is returned, so tests can use it straight away; the box is
    // the pool's first active one, which is why the tests reset the pool first.
    a->UpdateBoxShapes();
    return a->GetBoxPool(pool)->FirstActive();
  }

  TempDataRoot root;
  CharacterDataManager* manager = nullptr;
  BattleSetup setup;
  BattleCharacter* characters[2] = {};
};

TEST_F(CollisionPasses, OverlappingPushBoxesSeparateByTheirShares) {
  struct Case {
    const char* name;
    uint32_t flagsA, flagsB;
    uint32_t wallA, wallB;
    float moveA, moveB;
  };
  // The hips overlap by 0.1. Equal shares, or both yielding, split it 0.05 each. A yielding
  // character or one against a wall takes none of it, and the other moves the whole 0.1.
  const Case cases[] = {
      {"equal shares", 0, 0, 0, 0, -0.05f, 0.05f},
      {"both yield", kPushYields, kPushYields, 0, 0, -0.05f, 0.05f},
      {"left yields", kPushYields, 0, 0, 0, 0.0f, 0.1f},
      {"right yields", 0, kPushYields, 0, 0, -0.1f, 0.0f},
      {"left at the wall", 0, 0, kWallLeft, 0, 0.0f, 0.1f},
      {"right at the wall", 0, 0, 0, kWallRight, -0.1f, 0.0f},
  };
  for (const Case& c : cases) {
    // Each case places both characters again, undoing the previous case's separation, and push
    // contact is cleared so the previous result can't remain.
    OverlapHips(0.1f);
    BattleCharacter* a = characters[0];
    BattleCharacter* b = characters[1];
    a->SetStateFlagsWord(c.flagsA);
    b->SetStateFlagsWord(c.flagsB);
    a->SetWallContact(c.wallA);
    b->SetWallContact(c.wallB);
    a->SetPushContact(0);
    b->SetPushContact(0);
    const float ax = a->GetPosition()->x;
    const float bx = b->GetPosition()->x;
    // With b passed first and a second, the expected contact values are 2 for a and 1 for b.
    CharacterCollisionPasses::SeparatePush(b, a);
    EXPECT_NEAR(a->GetPosition()->x - ax, c.moveA, 1e-4f) << c.name;
    EXPECT_NEAR(b->GetPosition()->x - bx, c.moveB, 1e-4f) << c.name;
    EXPECT_EQ(a->GetPushContact(), 2u) << c.name;
    EXPECT_EQ(b->GetPushContact(), 1u) << c.name;
    // The push boxes moved with them: the hips now just touch.
    float aMin, aMax, bMin, bMax;
    HipExtent(a, &aMin, &aMax);
    HipExtent(b, &bMin, &bMax);
    EXPECT_NEAR(bMin, aMax, 1e-4f) << c.name;
  }
}

TEST_F(CollisionPasses, PushBoxesApartOrDisabledDoNotMove) {
  // With a 0.1 gap nothing moves and contact stays 0; after that, disjoint masks (trunk against
  // feet) also keep overlapping characters still.
  OverlapHips(-0.1f);  // a gap of 0.1
  const float ax = characters[0]->GetPosition()->x;
  CharacterCollisionPasses::SeparatePush(characters[1], characters[0]);
  EXPECT_EQ(characters[0]->GetPosition()->x, ax);
  EXPECT_EQ(characters[0]->GetPushContact(), 0u);
  OverlapHips(0.1f);
  characters[1]->SetEffectiveMask(0, 1u << 2);  // only the trunk box, which lies higher
  characters[0]->SetEffectiveMask(0, 1u << 0);  // only the feet
  const float before = characters[0]->GetPosition()->x;
  CharacterCollisionPasses::SeparatePush(characters[1], characters[0]);
  EXPECT_EQ(characters[0]->GetPosition()->x, before);
}

TEST_F(CollisionPasses, AttackBoxesReachTheDefenderByTheirRules) {
  Place(characters[0], -0.3f);
  Place(characters[1], 0.3f);
  BattleCharacter* d = characters[1];
  // The characters stand 0.6 apart, facing each other and both grounded, with all of the
  // defender's strike boxes enabled, so each case differs only in the box's attributes and reach.
  d->SetEffectiveMask(kPoolStrike, 0xFFFFFF);
  struct Case {
    const char* name;
    uint32_t attributes;
    int32_t reach;
    int32_t hits;
  };
  // Because the defender stands on the ground, air-only, from-behind and misses-standing boxes all
  // miss, while misses-crouching still hits.
  const Case cases[] = {
      {"plain strike", 0, kReachAny, 1},
      {"grounded only", 0, kReachGroundOnly, 1},
      {"airborne only", 0, kReachAirOnly, 0},
      {"only from behind", kAttackOnlyFromBehind, kReachAny, 0},
      {"misses standing", kAttackMissesStanding, kReachAny, 0},
      {"misses crouching", kAttackMissesCrouching, kReachAny, 1},
  };
  for (const Case& c : cases) {
    characters[0]->GetBoxPool(kPoolStrike)->Reset();
    CollisionBox* box = AttackBox(kPoolStrike, c.attributes, c.reach, -1, 1);
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_EQ(CharacterCollisionPasses::TestAttackList(box, d, kPoolStrike), c.hits) << c.name;
  }
}

TEST_F(CollisionPasses, ABoxStopsAtItsHitLimitAndItsEnableBitIsCleared) {
  Place(characters[0], -0.3f);
  Place(characters[1], 0.3f);
  BattleCharacter* d = characters[1];
  d->SetEffectiveMask(kPoolStrike, 0xFFFFFF);
  // Enable bit 5 with a hit limit of 1: the first hit counts counter 5 up to 1, clears bit 5 from
  // the enable mask and deactivates the box, so a second test on the pool finds nothing.
  CollisionBox* box = AttackBox(kPoolStrike, 0, kReachAny, 5, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(CharacterCollisionPasses::TestAttackList(box, d, kPoolStrike), 1);
  EXPECT_EQ(characters[0]->GetCounter(5), 1);
  EXPECT_EQ(characters[0]->GetBoxEnableMask() & (1u << 5), 0u);
  EXPECT_FALSE(box->IsActive());
  EXPECT_EQ(CharacterCollisionPasses::TestAttackList(characters[0]->GetBoxPool(kPoolStrike)->FirstActive(), d,
                                                     kPoolStrike),
            0);
}

TEST_F(CollisionPasses, AGuardProximityBoxOnlyMakesContact) {
  Place(characters[0], -0.3f);
  Place(characters[1], 0.3f);
  BattleCharacter* d = characters[1];
  // Contact with a guard-proximity box returns 1 without counting a hit, so its counter stays 0
  // and it stays active.
  CollisionBox* box = AttackBox(kPoolGuardProximity, 0, kReachAny, -1, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(CharacterCollisionPasses::TestAttackList(box, d, kPoolGuardProximity), 1);
  // No hit is counted: the box stays active for the next frame.
  EXPECT_TRUE(box->IsActive());
  auto* data = static_cast<ScriptBoxData*>(box->GetUserData());
  EXPECT_EQ(data->counter, 0);
}

TEST_F(CollisionPasses, AnAttackOutOfReachRecordsNothing) {
  // The characters are 3.0 apart, far beyond the box's reach of 0.5 plus a 0.3 half size, so there
  // is no contact and the box stays active.
  Place(characters[0], -1.5f);
  Place(characters[1], 1.5f);
  characters[1]->SetEffectiveMask(kPoolStrike, 0xFFFFFF);
  CollisionBox* box = AttackBox(kPoolStrike, 0, kReachAny, -1, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(CharacterCollisionPasses::TestAttackList(box, characters[1], kPoolStrike), 0);
  EXPECT_TRUE(box->IsActive());
}

}  // namespace
