// Sprites and their eight keyframe tracks: interpolation per track kind, loops and clamps,
// finishing, pausing and the invisible empty quad. Expected values are worked out by hand.
#include "SpriteFixture.h"

using datagen::ColorKey;
using datagen::EmsSpriteDesc;
using datagen::EmsTrackDesc;
using datagen::EmsWriter;
using datagen::FilterKey;
using datagen::PositionKey;
using datagen::ScaleKey;
using datagen::TextureKey;

namespace {

// Builds a track description from a length in frames, its keys and a loop flag; the key vector is
// moved in, so the caller's copy is consumed.
EmsTrackDesc Track(int16_t length, std::vector<datagen::EmsKeyDesc> keys, bool loop = false) {
  EmsTrackDesc track;
  track.length = length;
  track.loop = loop;
  track.keys = std::move(keys);
  return track;
}

class SpriteTrackTest : public SpriteTest {
 protected:
  // Writes the description as the only sprite record, adds one element "e" that refers to it,
  // binds the data and creates a sprite from record 0. Each call binds fresh data, so sprites made
  // in one test share no frame state.
  Sprite* Make(EmsSpriteDesc desc) {
    EmsWriter writer;
    const int32_t s = writer.AddSprite(std::move(desc));
    writer.AddElement("e", 0, s);
    const LayoutData* data = Bind(writer);
    Sprite* sprite = CreateSprite(data, 0, nullptr);
    EXPECT_NE(sprite, nullptr);
    return sprite;
  }
  // Each Update advances every track by the sprite's speed. At the default speed one call is one
  // frame, as the cases below rely on: five calls reach frame 5.
  static void Run(Sprite* sprite, int frames) {
    for (int i = 0; i < frames; ++i) sprite->Update();
  }
};

// `mode` is the interpolation kind given to key 0 (0 holds the value, 1 is linear), `frames` the
// number of updates and `x` the expected screen x.
struct PositionCase {
  const char* what;
  uint16_t mode;
  int frames;
  float x;
};

TEST_F(SpriteTrackTest, PositionKeysStepLinearAndTowardTheFirstKeyAfterTheLast) {
  // Worked example for the last case: key 1 (x 100) sits at frame 10 of a 20-frame track. Past it,
  // the value runs back toward key 0's 0 over the remaining 10 frames, so frame 15 gives 100 - 50
  // = 50.
  const PositionCase cases[] = {
      {"step holds key 0", 0, 5, 0.0f},
      {"linear halfway", 1, 5, 50.0f},
      {"linear at key 1", 1, 10, 100.0f},
      {"after the last key toward key 0, halfway to the length", 1, 15, 50.0f},
  };
  // A fresh sprite per case, released at the end, keeps one case's frame from carrying into the
  // next.
  for (const PositionCase& c : cases) {
    EmsSpriteDesc desc = Quad("s");
    desc.tracks[kTrackPosition] =
        Track(20, {PositionKey(0, c.mode, 0, 0), PositionKey(10, 1, 100, 40)});
    Sprite* sprite = Make(desc);
    Run(sprite, c.frames);
    EXPECT_FLOAT_EQ(sprite->GetScreenX(), c.x) << c.what;
    sprite->Release();
  }
}

TEST_F(SpriteTrackTest, CatmullRomUsesTheNeighbourKeysAndWrapsToTheLastKeyBeforeKey0) {
  EmsSpriteDesc desc = Quad("s");
  // Keys at 0, 10, 20 and 30 of a 40-frame track all use kind 2. Halfway between two keys the four
  // weights are -0.0625, 0.5625, 0.5625 and -0.0625.
  desc.tracks[kTrackPosition] = Track(40, {PositionKey(0, 2, 0, 0), PositionKey(10, 2, 10, 0),
                                           PositionKey(20, 2, 30, 0), PositionKey(30, 2, 60, 0)});
  Sprite* sprite = Make(desc);
  Run(sprite, 5);
  // P0 is key 3 (60): 60 x -0.0625 + 10 x 0.5625 + 30 x -0.0625 = 0.
  EXPECT_NEAR(sprite->GetScreenX(), 0.0f, 1e-4f);
  // Ten more updates reach frame 15, midway between keys 1 and 2. Here the outer points are keys 0
  // and 3 and no wrap is needed.
  Run(sprite, 10);
  // Frame 15: 0 x -0.0625 + 10 x 0.5625 + 30 x 0.5625 + 60 x -0.0625 = 18.75.
  EXPECT_NEAR(sprite->GetScreenX(), 18.75f, 1e-4f);
}

TEST_F(SpriteTrackTest, ScaleColourTextureAndFilterTracksInterpolateTheirOwnFields) {
  EmsSpriteDesc desc = Quad("s");
  // Every field below is sampled at frame 5 of 10, halfway between the keys. Scale x goes 1 to 3
  // and gives 2, y goes 1 to 2 and gives 1.5, rotation goes 0 to 90 and gives 45.
  desc.tracks[kTrackScale] =
      Track(10, {ScaleKey(0, 1, 1, 1, 0), ScaleKey(10, 1, 3, 2, 90)});
  desc.tracks[kTrackColor] = Track(10, {ColorKey(0, 1, 1, 1, 1, 1, 0x00000000u, 2),
                                        ColorKey(10, 1, -1, 0.5f, 1, 1, 0xFF00FF00u, 3)});
  desc.tracks[kTrackTexture] =
      Track(10, {TextureKey(0, 1, 4, 0, 0, 64, 32), TextureKey(10, 1, 7, 64, 32, 128, 64)});
  desc.tracks[kTrackFilter] = Track(10, {FilterKey(0, 1, 200, 0, 10, -10), FilterKey(10, 1, 201, 99, 20, 10)});
  Sprite* sprite = Make(desc);
  Run(sprite, 5);
  ScaleValue scale;
  sprite->SampleScale(&scale);
  EXPECT_FLOAT_EQ(scale.sizeScaleX, 2.0f);
  EXPECT_FLOAT_EQ(scale.sizeScaleY, 1.5f);
  EXPECT_FLOAT_EQ(scale.rotation, 45.0f);
  ColorValue color;
  sprite->SampleColor(&color);
  EXPECT_FLOAT_EQ(color.r, 0.0f);  // 1 -> -1 halfway, raised to 0
  EXPECT_FLOAT_EQ(color.g, 0.75f);
  // Each byte of the add colour is interpolated separately: 0xFF x 0.5 = 127.5 becomes 0x7F.
  EXPECT_EQ(color.addColor, 0x7F007F00u);
  EXPECT_EQ(color.blendKind, 2);  // key i's
  TextureValue texture;
  sprite->SampleTexture(&texture);
  // The texture index is not interpolated; it comes from key i (4). u0 goes 0 to 64 and gives 32,
  // v1 goes 32 to 64 and gives 48.
  EXPECT_EQ(texture.index, 4);
  EXPECT_FLOAT_EQ(texture.u0, 32.0f);
  EXPECT_FLOAT_EQ(texture.v1, 48.0f);
  FilterValue filter;
  sprite->SampleFilter(&filter);
  // As with the texture, the filter id is held from key i. p2 goes 10 to 20 and gives 15, p3 goes
  // -10 to 10 and gives 0.
  EXPECT_EQ(filter.id, 200);
  EXPECT_EQ(filter.p1, 49);  // 49.5 truncated
  EXPECT_EQ(filter.p2, 15);
  EXPECT_EQ(filter.p3, 0);
  // The quad: half size 10 scaled by 2 x 1.5, rotated by 45 degrees; colours packed.
  const SpriteVertex* quad = sprite->GetQuad();
  // The packed vertex colour is 0xFF, red 0, green 0.75 x 255 = 191.25 truncated to 0xBF, then
  // 0xFF.
  EXPECT_EQ(quad[0].color, 0xFF00BFFFu);
  EXPECT_EQ(quad[0].addColor, 0x7F007F00u);
  // Rotating by +45 degrees uses x' = x c - y c and y' = x c + y c, with c = cos 45 = sin 45.
  const float cx = -20.0f, cy = -15.0f, c = 0.70710677f;
  EXPECT_NEAR(quad[0].x, cx * c - cy * c, 1e-3f);
  EXPECT_NEAR(quad[0].y, cx * c + cy * c, 1e-3f);
  // Blend kind 2 is additive; without a texture list the sprite is a fill.
  EXPECT_EQ(sprite->GetRenderState().blend, 0x02250225u);
  EXPECT_EQ(sprite->GetRenderState().texture, nullptr);
}

TEST_F(SpriteTrackTest, ALoopingTrackWrapsAndCountsItsEnds) {
  EmsSpriteDesc desc = Quad("s");
  desc.tracks[kTrackPosition] = Track(60, {PositionKey(0, 1, 0, 0), PositionKey(30, 1, 30, 0)}, true);
  Sprite* sprite = Make(desc);
  // Frame 59 plus speed 2 gives 61, one past the length of 60. Wrapping leaves frame 1 (stored as
  // 16.16 fixed point) and one counted end. Frame 1 lies before key 1, so the key index returns to
  // 0.
  sprite->SetFrameInt(59);
  sprite->SetSpeedInt(2);
  sprite->Update();
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).frame, 1 << 16);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).endCount, 1);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).index, 0);
}

TEST_F(SpriteTrackTest, ANonLoopingTrackStopsAtItsLengthAndTheSpriteFinishes) {
  EmsSpriteDesc desc = Quad("s");
  desc.tracks[kTrackPosition] = Track(10, {PositionKey(0, 1, 0, 0), PositionKey(10, 0, 10, 0)});
  Sprite* sprite = Make(desc);
  // Ten updates land exactly on the length: the frame is 10 and one end is already counted.
  Run(sprite, 10);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).frame, 10 << 16);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).endCount, 1);
  EXPECT_FALSE(sprite->IsFinished());  // finished is derived before the clamp of an update
  // The extra update keeps the frame clamped at the length, and x stays at key 1's value.
  sprite->Update();
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).frame, 10 << 16);
  EXPECT_TRUE(sprite->IsFinished());
  EXPECT_FLOAT_EQ(sprite->GetScreenX(), 10.0f);
}

TEST_F(SpriteTrackTest, TheWholeSpriteLoopMovesEveryTrackBackByTheRecordLength) {
  EmsSpriteDesc desc = Quad("s");
  // The loop here belongs to the sprite, not the track: with kSpriteLoop and a record length of
  // 10, every track is moved back by 10 frames.
  desc.flags = kSpriteLoop;
  desc.length = 10;
  desc.tracks[kTrackPosition] = Track(10, {PositionKey(0, 1, 0, 0), PositionKey(10, 0, 10, 0)});
  Sprite* sprite = Make(desc);
  Run(sprite, 10);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).endCount, 1);
  sprite->Update();  // frame 10 + 1 - 10 = 1
  EXPECT_FALSE(sprite->IsFinished());
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).frame, 1 << 16);
}

TEST_F(SpriteTrackTest, ASpriteWithoutTracksIsFinishedAfterItsFirstUpdate) {
  // With no tracks there is nothing left to play. Even so, finished stays false until the first
  // update derives it.
  Sprite* sprite = Make(Quad("s"));
  EXPECT_FALSE(sprite->IsFinished());
  sprite->Update();
  EXPECT_TRUE(sprite->IsFinished());
}

TEST_F(SpriteTrackTest, RunningBackwardsBeforeTheFirstKeyClampsToFrame0) {
  EmsSpriteDesc desc = Quad("s");
  desc.tracks[kTrackPosition] = Track(10, {PositionKey(0, 1, 5, 0), PositionKey(10, 1, 10, 0)});
  Sprite* sprite = Make(desc);
  // A speed of -1 from frame 0 would reach -1. It clamps to 0 without counting an end, and x holds
  // key 0's 5.
  sprite->SetSpeedInt(-1);
  sprite->Update();
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).frame, 0);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).endCount, 0);
  EXPECT_FLOAT_EQ(sprite->GetScreenX(), 5.0f);
}

TEST_F(SpriteTrackTest, PausingKeepsEveryFrameAndCountsAsFinished) {
  EmsSpriteDesc desc = Quad("s");
  desc.tracks[kTrackPosition] = Track(10, {PositionKey(0, 1, 0, 0), PositionKey(10, 1, 10, 0)});
  Sprite* sprite = Make(desc);
  Run(sprite, 3);
  // While paused, updates leave every frame where it was (3 in 16.16), yet the sprite reports
  // itself finished.
  sprite->AddFlags(kSpritePaused);
  Run(sprite, 3);
  EXPECT_EQ(sprite->GetTrack(kTrackPosition).frame, 3 << 16);
  EXPECT_TRUE(sprite->IsFinished());
}

TEST_F(SpriteTrackTest, AnEmptyQuadIsInvisibleButStillPassesItsChildTransformOn) {
  EmsSpriteDesc desc = Quad("s");
  // A zero rect makes the quad empty and the sprite invisible. The child position track still
  // plays: frame 5 of 0 to 20 puts 10 into the transform.
  desc.rect = {0, 0, 0, 0};
  desc.tracks[kTrackChildPosition] = Track(10, {PositionKey(0, 1, 0, 0), PositionKey(10, 1, 20, 0)});
  Sprite* sprite = Make(desc);
  EXPECT_FALSE(sprite->IsVisible());
  Run(sprite, 5);
  EXPECT_FLOAT_EQ(sprite->GetTransform().x, 10.0f);
}

TEST_F(SpriteTrackTest, ACopiedChildTrackTakesTheOwnTrackValues) {
  EmsSpriteDesc desc = Quad("s");
  desc.tracks[kTrackPosition] = Track(10, {PositionKey(0, 1, 0, 4), PositionKey(10, 1, 10, 4)});
  // With copy bit 0x10 the sprite sets kSpriteCopyPosition and its transform takes the own
  // position track's value. At frame 5 that is x 0 to 10 giving 5, and the constant y of 4.
  desc.copyBits = 0x10;
  Sprite* sprite = Make(desc);
  Run(sprite, 5);
  EXPECT_NE(sprite->GetStateFlags() & kSpriteCopyPosition, 0u);
  EXPECT_FLOAT_EQ(sprite->GetTransform().x, 5.0f);
  EXPECT_FLOAT_EQ(sprite->GetTransform().y, 4.0f);
}

TEST_F(SpriteTrackTest, SetRecordOutOfRangeFailsAndLeavesTheSprite) {
  Sprite* sprite = Make(Quad("s"));
  // The data holds only record 0, so 1 and -1 both fail, and the sprite keeps its record and name.
  EXPECT_EQ(sprite->SetRecord(1, nullptr), kErrBadData);
  EXPECT_EQ(sprite->SetRecord(-1, nullptr), kErrBadData);
  EXPECT_STREQ(sprite->GetName(), "s");
  // An unknown name creates nothing and takes no pool slot, so only the one sprite is in use.
  EXPECT_EQ(CreateSpriteByName(sprite->GetData(), "none", nullptr), nullptr);
  SpritePoolStats stats;
  Manager().GetPoolStats(&stats);
  EXPECT_EQ(stats.spritesInUse, 1);
}

TEST_F(SpriteTrackTest, SetDurationSetsTheSpeedFromTheRecordLength) {
  Sprite* sprite = Make(Quad("s"));  // length 60
  // Speed is the record length divided by the duration: 60 / 30 = 2, stored as 2 << 16.
  sprite->SetDuration(30);
  EXPECT_EQ(sprite->GetTrack(0).speed, 2 << 16);
}

}  // namespace

namespace {

// Key indices from either side of the key list land on a key; a negative index a whole number
// of key counts below 0 read the value one past the last key before.
TEST(SpriteTrackWrap, EveryIndexLandsOnAKey) {
  struct Case {
    int32_t count, index, wrapped;
  };
  // Indices from 0 upward reduce by the key count (7 with 3 keys gives 1). Negative indices add
  // whole counts until they are non-negative (-4 + 6 = 2, -3 + 3 = 0). With a single key, every
  // index gives 0.
  for (const Case& c : {Case{3, 0, 0}, Case{3, 2, 2}, Case{3, 3, 0}, Case{3, 7, 1}, Case{3, -1, 2},
                        Case{3, -3, 0}, Case{3, -4, 2}, Case{3, -6, 0}, Case{1, -1, 0}, Case{1, 5, 0}}) {
    SpriteTrack track;
    track.keyCount = c.count;
    EXPECT_EQ(track.Wrap(c.index), c.wrapped) << c.count << " keys, index " << c.index;
  }
}

}  // namespace
