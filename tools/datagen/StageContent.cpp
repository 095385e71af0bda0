/*
 * Builds each stage's files: its look from a fixed table, the Lua set-up and per-frame scripts,
 * the compressed pack of scripts, models and textures, and two cue sheets. BuildStageContent walks
 * the built-in stage table and, for each stage, writes the pack (compressed at level 6), the
 * common cues and the ambience cues to that row's paths. Everything is derived from the StageLook
 * that StageLookOf picks, so stages sharing a look get the same content. The scripts find each
 * other's objects by name: BuildStageSetup1 places "lamp1", "lamp2" and "fan1" to "fan5", which
 * its sound set-up, the ambience script and frame.lua then search for, so those names must stay in
 * step.
 */
#include "tools/datagen/StageContent.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "battle/stage/StageTable.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/StageAmbience.h"
#include "tools/datagen/StageModels.h"

namespace datagen {

namespace {

// place, kind, floor, backdrop, sky, ground, fog colour, fog near/far, ambience pitch
const StageLook kLooks[12] = {
    {"a street at dusk", 1, 0xFF4A4640, 0xFF8A5A48, {0.95f, 0.62f, 0.42f}, {0.20f, 0.16f, 0.18f}, {0.80f, 0.50f, 0.38f}, 12.0f, 60.0f, 90.0f},
    {"a temple court", 2, 0xFF9A8468, 0xFF7A2A22, {0.85f, 0.85f, 0.78f}, {0.30f, 0.26f, 0.20f}, {0.78f, 0.76f, 0.70f}, 15.0f, 80.0f, 220.0f},
    {"a snowy yard", 3, 0xFFE8ECF0, 0xFF506070, {0.80f, 0.86f, 0.95f}, {0.55f, 0.58f, 0.62f}, {0.86f, 0.90f, 0.96f}, 8.0f, 40.0f, 70.0f},
    {"a market street", 1, 0xFF6A5A40, 0xFF3A7A40, {0.95f, 0.90f, 0.70f}, {0.30f, 0.25f, 0.15f}, {0.90f, 0.85f, 0.70f}, 18.0f, 90.0f, 150.0f},
    {"a savanna village", 2, 0xFFB08A50, 0xFFC07030, {1.00f, 0.85f, 0.55f}, {0.35f, 0.25f, 0.12f}, {0.95f, 0.80f, 0.55f}, 20.0f, 100.0f, 110.0f},
    {"a river pier", 1, 0xFF5A4A38, 0xFF306050, {0.70f, 0.85f, 0.80f}, {0.15f, 0.22f, 0.20f}, {0.60f, 0.75f, 0.72f}, 10.0f, 55.0f, 80.0f},
    {"a shrine garden", 2, 0xFF8A9A70, 0xFFB03028, {0.90f, 0.88f, 0.92f}, {0.25f, 0.30f, 0.20f}, {0.85f, 0.85f, 0.90f}, 16.0f, 75.0f, 260.0f},
    {"an old town square", 1, 0xFF807870, 0xFF604838, {0.80f, 0.78f, 0.85f}, {0.22f, 0.20f, 0.22f}, {0.70f, 0.70f, 0.78f}, 14.0f, 70.0f, 130.0f},
    {"a highland yard", 3, 0xFF607048, 0xFF404850, {0.70f, 0.75f, 0.85f}, {0.25f, 0.28f, 0.22f}, {0.72f, 0.76f, 0.82f}, 9.0f, 45.0f, 60.0f},
    {"a night rooftop", 1, 0xFF303038, 0xFF181830, {0.35f, 0.40f, 0.70f}, {0.08f, 0.08f, 0.12f}, {0.20f, 0.22f, 0.40f}, 10.0f, 50.0f, 100.0f},
    {"a laboratory", 0, 0xFFB0B8C0, 0xFF586878, {0.85f, 0.92f, 1.00f}, {0.30f, 0.34f, 0.38f}, {0.80f, 0.86f, 0.92f}, 25.0f, 120.0f, 180.0f},
    {"a training room", 0, 0xFF707478, 0xFF3050A0, {0.90f, 0.90f, 0.90f}, {0.35f, 0.35f, 0.35f}, {0.85f, 0.85f, 0.85f}, 30.0f, 150.0f, 120.0f},
};

// Index in kLooks of the look with no ambience; every stage ID above 10 uses it.
constexpr int32_t kTrainingLook = 11;
// Rate of every stage cue: the tones, beds and noise are made at it and the encoder is told it in
// AddCue.
constexpr uint32_t kSampleRate = 32000;

// Always passes exactly three doubles, so callers fill unused slots with 0 and a format must
// consume at most three; output longer than 159 characters is cut short.
std::string Format(const char* format, double a, double b, double c) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Copies the characters only, with no terminating zero.
Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A 16 x 16 sheet: floor tiles in the top half, the backdrop below with a lighter horizon band.
Bytes BuildStageTextures(const StageLook& look) {
  DdsSpec dds;
  dds.width = 16;
  dds.height = 16;
  // Top half is a checker of 4 x 4 texel tiles; the darker tile clears each channel's low nibble,
  // then takes 0x10 off each, e.g. 0xFF4A4640 becomes 0xFF404040, then 0xFF303030. Row 8, the
  // first backdrop row, ORs 0x30 into each channel for the lighter horizon band.
  const Bytes sheet = WriteDds(dds, [&](uint32_t, uint32_t, uint32_t x, uint32_t y) -> uint32_t {
    if (y < 8) return ((x / 4 + y / 4) % 2 == 0) ? look.floor : (look.floor & 0xFFF0F0F0) - 0x00101010;
    return y == 8 ? (look.backdrop | 0x00303030) : look.backdrop;
  });
  EmbWriter pack;
  pack.Add("stage.dds", sheet);
  return pack.Build();
}

// A soft sun disc for the flare of the outdoor looks.
Bytes BuildLensFlareTextures() {
  DdsSpec dds;
  dds.width = 8;
  dds.height = 8;
  const Bytes disc = WriteDds(dds, [](uint32_t, uint32_t, uint32_t x, uint32_t y) -> uint32_t {
    // Doubling and subtracting 7 puts texel centres at odd offsets -7..7, so d runs from 2 at the
    // middle to 98 at a corner; alpha is 255 - 4d inside d < 64, e.g. 247 at the centre texels and
    // 0 at the corners.
    const int dx = static_cast<int>(x) * 2 - 7;
    const int dy = static_cast<int>(y) * 2 - 7;
    const int d = dx * dx + dy * dy;
    const uint32_t alpha = d >= 64 ? 0 : static_cast<uint32_t>(255 - d * 4);
    return (alpha << 24) | 0x00FFF0D0;
  });
  EmbWriter pack;
  pack.Add("flare.dds", disc);
  return pack.Build();
}

// A bed of a few detuned tones with a slow swell: wind, crowd murmur or room hum by pitch.
std::vector<float> MakeAmbienceBed(float hertz, float seconds, float amplitude) {
  // The base tone at half amplitude plus three partials at 0.18 each; 2.01 and 2.98 sit just off
  // whole multiples, which gives the detuned beat. Only the overlapping length is summed, in case
  // tone lengths differ.
  std::vector<float> bed = MakeTone(hertz, seconds, amplitude * 0.5f, kSampleRate);
  const float partials[3] = {1.5f, 2.01f, 2.98f};
  for (float partial : partials) {
    const std::vector<float> tone = MakeTone(hertz * partial, seconds, amplitude * 0.18f, kSampleRate);
    for (size_t i = 0; i < bed.size() && i < tone.size(); ++i) bed[i] += tone[i];
  }
  // A linear congruential noise seeded from the pitch, so each pitch gets its own but repeatable
  // hiss; seed >> 16 spans 0..65535, mapped to about -1..1 and scaled to 8% of the amplitude.
  uint32_t seed = 0x1234567u + static_cast<uint32_t>(hertz);
  for (float& sample : bed) {
    seed = seed * 1664525u + 1013904223u;
    sample += amplitude * 0.08f * (static_cast<float>(seed >> 16) / 32768.0f - 1.0f);
  }
  return bed;
}

void AddCue(CueSheetWriter& sheet, const std::string& name, uint32_t id, const std::vector<float>& samples,
            bool loop) {
  // The mono samples go in as two identical channels; when loop is set the loop ends at the last
  // sample, so the whole cue repeats.
  AdxEncodeOptions options;
  options.sampleRate = kSampleRate;
  options.loop = loop;
  options.loopEnd = static_cast<uint32_t>(samples.size());
  sheet.AddCue(name, id, EncodeAdx({samples, samples}, options), static_cast<uint32_t>(samples.size()));
}

}  // namespace

StageLook StageLookOf(int32_t stageId) {
  // Out-of-range IDs fall back to look 0; an in-range ID of 11 or more gets the training room
  // look.
  if (stageId < 0 || stageId >= kStageCount) stageId = 0;
  return kLooks[stageId <= 10 ? stageId : kTrainingLook];
}

std::string StageName(int32_t stageId) {
  // Strips a leading "a " or "an " and upper-cases the rest, e.g. "an old town square" becomes
  // "OLD TOWN SQUARE".
  std::string place = StageLookOf(stageId).place;
  for (const char* article : {"a ", "an "}) {
    if (place.rfind(article, 0) == 0) place.erase(0, std::strlen(article));
  }
  for (char& c : place) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return place;
}

std::string BuildStageSetup0(const StageLook& look) {
  std::string s = "-- Set-up of " + std::string(look.place) + ": base, lights, fog and areas.\n";
  s += "Setup.SetBaseTrans(0, 0, 0)\n";
  // Both light sets get the same hemisphere colours; the middle band is the mean of sky and
  // ground, e.g. 0.95 and 0.20 give 0.575 for the dusk street's red.
  for (int set = 0; set < 2; ++set) {
    s += Format(("Setup.SetHemiUpper(" + std::to_string(set) + ", %.3f, %.3f, %.3f)\n").c_str(), look.sky[0], look.sky[1], look.sky[2]);
    s += Format(("Setup.SetHemiMiddle(" + std::to_string(set) + ", %.3f, %.3f, %.3f)\n").c_str(), (look.sky[0] + look.ground[0]) * 0.5,
                (look.sky[1] + look.ground[1]) * 0.5, (look.sky[2] + look.ground[2]) * 0.5);
    s += Format(("Setup.SetHemiLower(" + std::to_string(set) + ", %.3f, %.3f, %.3f)\n").c_str(), look.ground[0], look.ground[1], look.ground[2]);
  }
  // Format takes three values, so the fog line is built over three calls; the 0.0 only fills the
  // unused slot, and the fog colour is written twice.
  s += Format("Setup.SetFog(true, %.1f, %.1f, ", look.fogNear, look.fogFar, 0.0);
  s += Format("%.3f, %.3f, %.3f, ", look.fog[0], look.fog[1], look.fog[2]);
  s += Format("%.3f, %.3f, %.3f)\n", look.fog[0], look.fog[1], look.fog[2]);
  s += "Setup.SetLightRim(0.6, 0.55, 0.5, 2.0, 0.4)\n";
  s += "Setup.SetAmbOcl(0.5, 0.25, 1.0)\n";
  // Two areas split at 0, one for each ground cue of the common sheet.
  s += "Setup.AddSeparator(0, -100, 0)\n";
  s += "Setup.AddSeparator(1, 0, 100)\n";
  return s;
}

std::string BuildStageSetup1(const StageLook& look) {
  std::string s = "-- Objects and post effects of " + std::string(look.place) + ".\n";
  s += "local tex = \"objects.tex.emb\"\n";
  // Place creates a model with the shared material and texture pack; objects that animate are
  // given their resource again with a motion file and created a second time.
  s += "local function Place(name, model, x, y, z, group)\n";
  s += "  local o = Object.NewObject(name)\n";
  s += "  Object.SetResource(o, model, \"objects.emm\", tex)\n";
  s += "  Object.Create(o)\n";
  s += "  Object.SetPosition(o, x, y, z)\n";
  s += "  Object.SetGroup(o, group)\n";
  s += "  Object.SetLighting(o, 1)\n";
  s += "  return o\n";
  s += "end\n";
  s += "local base = Object.GetStageBase()\n";
  s += "Object.SetResource(base, \"floor.emo\", \"objects.emm\", tex)\n";
  s += "Object.Create(base)\n";
  s += "Place(\"sky\", \"sky.emo\", 0, 0, 0, \"BASE\")\n";
  s += "Place(\"backdrop\", \"backdrop.emo\", 0, 0, 0, \"BASE\")\n";
  // Flags stand at x = -7 and 7, turned -10 and 10 degrees; posts and lamps stand at 0.75 x, i.e.
  // -5.25 and 5.25 at z 11, which is where the LAMP1 light below is put.
  s += "for i, x in ipairs({-7, 7}) do\n";
  s += "  local flag = Place(\"flag\" .. i, \"flag.emo\", x, 0, 9, \"OBJECT\")\n";
  s += "  Object.SetRotate(flag, 0, i * 20 - 30, 0)\n";
  s += "  Object.SetResource(flag, \"flag.emo\", \"objects.emm\", tex, \"flag.ema\")\n";
  s += "  Object.Create(flag)\n";
  s += "  Object.SetMotion(flag, \"Wave\")\n";
  s += "  Object.SetMotionFrame(flag, i * 37)\n";
  s += "  Object.SetLoop(flag, 1)\n";
  s += "  Object.SetUpdate(flag, 1)\n";
  s += "  Place(\"post\" .. i, \"post.emo\", x * 0.75, 0, 11, \"OBJECT\")\n";
  s += "  Place(\"lamp\" .. i, \"lamp.emo\", x * 0.75, 0, 11, \"OBJECT\")\n";
  s += "end\n";
  s += "for i = 1, 5 do\n";
  // Fans spread from x -4.4 to 4.4 in 2.2 steps, odd ones at z 8.5 and even ones at 7.5; fan3
  // stands at x 0, the gallery's middle, which the murmur uses as its source.
  s += "  local fan = Place(\"fan\" .. i, \"figure.emo\", (i - 3) * 2.2, 0, 7.5 + (i % 2), \"GALLERY\")\n";
  s += "  Object.SetResource(fan, \"figure.emo\", \"objects.emm\", tex, \"figure.ema\")\n";
  s += "  Object.Create(fan)\n";
  s += "  Object.SetMotion(fan, \"Idle\")\n";
  s += "  Object.SetMotionFrame(fan, i * 11)\n";
  s += "  Object.SetLoop(fan, 0)\n";
  s += "  Object.SetUpdate(fan, 1)\n";
  s += "  Object.SetRotateTrace(fan, 1)\n";
  s += "  Object.SetLookAtEnable(fan, 1)\n";
  // The crowd idles, cheers when a fighter is knocked down or hit hard near it, and keeps
  // cheering after a knockout.
  s += "  Reaction.Create(fan, 1, 1, 1, 1, 1)\n";
  s += "  Reaction.SetBase(fan, \"Hips\")\n";
  s += "  Reaction.SetParam(fan, \"IDLE\", 0, 1, \"Idle\")\n";
  s += "  for j, kind in ipairs({\"KO\", \"BLOW\", \"BOUND_S\", \"BOUND_L\"}) do\n";
  s += "    Reaction.SetParam(fan, kind, 0, 1, \"Cheer\")\n";
  s += "  end\n";
  s += "  Reaction.SetLoopFrames(fan, \"KO\", 0, 12, 36)\n";
  s += "  for j, kind in ipairs({\"BLOW\", \"BOUND_S\", \"BOUND_L\"}) do Reaction.SetRadius(fan, kind, 10) end\n";
  s += "end\n";
  // A gusty wind across the place lifts the flags; a gentle breeze from the same side stirs
  // the fighters' hair and cloth and the effects.
  // The crowd's murmur comes from the middle of the gallery and is panned and softened with the
  // camera; a tripped board thumps where it stands.
  s += "Sound.Init(2)\n";
  s += "Sound.SetCueInfo(0, 0, 1, 2)\n";
  s += "Sound.SetParamInfo(0, 0, \"Pan\", \"3D PAN\", Object.Search(\"fan3\"), 0, 0)\n";
  s += "Sound.SetParamInfo(0, 1, \"Volume\", \"INV DISTANCE\", Object.Search(\"fan3\"), 0, 40)\n";
  s += "Sound.SetCueInfo(1, -1, 0, 1)\n";
  s += "Sound.SetParamInfo(1, 0, \"Pan\", \"2D PAN\", nil, 0, 0)\n";
  // The left lamp casts a warm light that flickers.
  s += "local glow = Light.Create(\"LAMP1\")\n";
  s += "Light.SetType(glow, 1)\n";
  s += "Light.SetAttnParam(glow, \"Linear\", 1, 9)\n";
  s += "Light.SetAttr(glow, 1, 1, 1, 1, 1, 1)\n";
  s += "Light.SetMotionFile(glow, \"lamp.ema\")\n";
  s += "Light.SetMotion(glow, \"Flicker\")\n";
  s += "Light.SetLoop(glow, true)\n";
  s += "Light.SetTrans(glow, -5.25, 0, 11)\n";
  s += "local wind = Force.Create()\n";
  s += "Force.SetType(wind, \"DIRECTIONAL\")\n";
  // The wind's z component grows with the look's kind, 0.2 for kind 0 to 0.65 for kind 3; the
  // breeze below uses the same value so both come from one side.
  s += Format("Force.SetDirection(wind, 1, 0, %.2f)\n", 0.2 + look.kind * 0.15, 0, 0);
  s += "Force.SetMagnitude(wind, 18)\n";
  s += "Force.SetFluctuation(wind, 0.6)\n";
  s += "Force.SetGroup(wind, \"STAGE\")\n";
  s += "local breeze = Force.Create()\n";
  s += Format("Force.SetDirection(breeze, 1, 0, %.2f)\n", 0.2 + look.kind * 0.15, 0, 0);
  s += "Force.SetMagnitude(breeze, 0.6)\n";
  s += "Force.SetFluctuation(breeze, 0.5)\n";
  s += "Force.SetGroup(breeze, \"CHARA\", \"VFX\")\n";
  // Appended after the lamps are placed, since the ember ambience looks the lamps up by name.
  s += StageAmbienceScript(look.kind);
  s += "Setup.CreateScript(\"frame.lua\", \"Frame\")\n";
  // Snowy looks glare most (0.6), streets 0.45, the rest 0.3; the second glare value is half of
  // it.
  const double glare = look.kind == 3 ? 0.6 : (look.kind == 1 ? 0.45 : 0.3);
  s += Format("Setup.SetStgGlare(%.2f, 0.8, 1.0, %.2f, 0.5, 0.5, 0.0, %.2f)\n", glare, glare * 0.5, 1.0);
  s += Format("Setup.SetSelfShadowColor(%.3f, %.3f, %.3f, 1)\n", look.ground[0], look.ground[1], look.ground[2]);
  s += "Setup.SetFlatShadowColor(0.4, 0.4, 0.45, 1)\n";
  // The blocks staged while a stage loads carry over to the next stage that leaves them alone,
  // so every stage stages all of them (here the post-effect renderer's own defaults).
  s += "Setup.SetVfxGlare(1.5, 1.5, 0.9, 1, 0.85, 1, 1, 1)\n";
  s += "Setup.SetBlur(0.001, 2, 1, 1, 0.001, 2, 0.001, 2)\n";
  s += "Setup.SetEdge(3, 1.5, 0.2, 0.4, 0.2, 0.13, 1, 150, -0.5, 0)\n";
  s += "Setup.SetColorFilter(false, false, 0.11, 0.8, 0.4, 0.12, 0.9, 0.4, 0, 1.3, 0.4)\n";
  s += "Setup.SetLayerShadow(7, 10, 20, 1000, 7, 10, 20, 1000, 0, 0, 0, 0)\n";
  s += "Setup.SetGradationFilter(false, false, 90, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1)\n";
  s += "Setup.SetDofEnable(false)\n";
  s += "Setup.SetDepthContrastEnable(false)\n";
  return s;
}

std::string BuildStageFrameScript(const StageLook& look) {
  // Runs as a coroutine that does one frame's work per resume and yields.
  std::string s = "-- Per-frame life of " + std::string(look.place) + ": the lamps blink, the crowd cheers at blows.\n";
  s += "local lamps = { Object.Search(\"lamp1\"), Object.Search(\"lamp2\") }\n";
  s += "local fans = {}\n";
  s += "for i = 1, 5 do fans[i] = Object.Search(\"fan\" .. i) end\n";
  // Boards at both ends of the ring trip when a fighter is thrown or knocked against them, or
  // an attack lands on them: a blast from the board shakes the flag on that side and the
  // fighters' hair, and the board is armed again a little later.
  s += "local boards = {}\n";
  // Two boards at x = -7.2 and 7.2, each a collision quad 0.6 wide and 2.2 high that reacts to
  // bodies hit, blown, bounced or downed and to attacks.
  s += "for i, x in ipairs({-7.2, 7.2}) do\n";
  s += "  local v = Coli.Create(nil, \"STAGE\")\n";
  s += "  Coli.SetPoint(v, -0.3, 0, 0, 0.3, 0, 0, 0.3, 2.2, 0, -0.3, 2.2, 0)\n";
  s += "  Coli.SetPosition(v, x, 0, 0)\n";
  s += "  for j, flag in ipairs({\"Damage\", \"Blow\", \"Bound\", \"Down\"}) do Coli[\"SetFlagBody\" .. flag](v, 1) end\n";
  s += "  Coli.SetFlagAttack(v, 1)\n";
  s += "  boards[i] = { volume = v, x = x, timer = 0 }\n";
  s += "end\n";
  // Trip sets the timer to 60; Settle counts it down, releasing the blast at 40, i.e. 20 frames
  // after the trip, and re-arming the board at 0.
  s += "local function Trip(board)\n";
  s += "  local blast = Force.Create()\n";
  s += "  Force.SetType(blast, \"SPHERICAL\")\n";
  s += "  Force.SetPosition(blast, board.x, 1, 4)\n";
  s += "  Force.SetMagnitude(blast, 60)\n";
  s += "  Force.SetFluctuation(blast, 0)\n";
  s += "  Force.SetAttn(blast, \"LINEAR\", 2, 9)\n";
  s += "  Force.SetGroup(blast, \"STAGE\", \"CHARA\")\n";
  s += "  board.blast = blast\n";
  s += "  Sound.Play(1, board.x, 1, 0)\n";
  s += "  board.timer = 60\n";
  s += "end\n";
  s += "local function Settle(board)\n";
  s += "  board.timer = board.timer - 1\n";
  s += "  if board.timer == 40 and board.blast then Force.Release(board.blast) board.blast = nil end\n";
  s += "  if board.timer == 0 then Coli.SetSuspend(board.volume, 0) end\n";
  s += "end\n";
  s += "while true do\n";
  s += "  for i, board in ipairs(boards) do\n";
  s += "    if Coli.IsHit(board.volume) == 1 then Trip(board) elseif board.timer > 0 then Settle(board) end\n";
  s += "  end\n";
  s += "  local frame = Util.GetFrame() or 0\n";
  // Blink period grows with the kind, e.g. 30 frames for kind 1; each lamp is off one period in
  // four, the second lamp 7 frames later than the first.
  s += Format("  local period = %.0f\n", 24.0 + look.kind * 6, 0, 0);
  s += "  for i, lamp in ipairs(lamps) do\n";
  s += "    local on = math.floor((frame + i * 7) / period) % 4 ~= 0\n";
  s += "    Object.SetInvisible(lamp, on and 0 or 1)\n";
  s += "  end\n";
  // Any blow or damage signal speeds the crowd to 2.5; the speed only drops back to 1 on frames
  // that are multiples of 60.
  s += "  if Util.SearchSignal(\"BLOW\", 0) >= 0 or Util.SearchSignal(\"DAMAGE\", 0) >= 0 then\n";
  s += "    for i, fan in ipairs(fans) do Object.SetMotionSpeed(fan, 2.5) end\n";
  s += "  elseif frame % 60 == 0 then\n";
  s += "    for i, fan in ipairs(fans) do Object.SetMotionSpeed(fan, 1) end\n";
  s += "  end\n";
  s += "  coroutine.yield()\n";
  s += "end\n";
  return s;
}

Bytes BuildStagePack(int32_t stageId) {
  // The first ten entries keep the indices noted beside them, so new entries go after them.
  const StageLook look = StageLookOf(stageId);
  EmbWriter pack;
  pack.Add("setup0.lua", TextBytes(BuildStageSetup0(look)));     // 0
  pack.Add("setup1.lua", TextBytes(BuildStageSetup1(look)));     // 1
  pack.Add("frame.lua", TextBytes(BuildStageFrameScript(look)));  // 2
  pack.Add("floor.emo", WriteEmo(StageFloorModel()));              // 3
  pack.Add("backdrop.emo", WriteEmo(StageBackdropModel(look)));    // 4
  pack.Add("flag.emo", WriteEmo(StageFlagModel()));                // 5
  pack.Add("lamp.emo", WriteEmo(StageLampModel()));                // 6
  pack.Add("figure.emo", WriteEmo(StageSpectatorModel()));         // 7
  pack.Add("figure.ema", WriteEma(StageSpectatorMotion()));        // 8
  pack.Add("stage.tex.emb", BuildStageTextures(look));            // 9
  pack.Add("objects.emm", WriteEmm(StageObjectMaterials(look)));
  pack.Add("objects.tex.emb", StageObjectTextures(look));
  pack.Add("post.emo", WriteEmo(StagePostModel()));
  pack.Add("flag.ema", WriteEma(StageFlagMotion()));
  pack.Add("lamp.ema", WriteEma(StageLampFlickerMotion()));
  pack.Add("sky.emo", WriteEmo(StageSkyModel()));
  // Only looks of kind 0 lack the lens flare; ambience entries come only with kinds that
  // StageAmbienceEntry names.
  if (look.kind != 0) pack.Add("LENSFLARE.emb", BuildLensFlareTextures());
  if (const char* ambience = StageAmbienceEntry(look.kind)) {
    pack.Add(ambience, StageAmbienceParticles(look.kind));
    pack.Add("ambience.emm", StageAmbienceMaterials());
    pack.Add("ambience.tex.emb", StageAmbienceTextures());
  }
  return pack.Build();
}

Bytes BuildStageCommonCues(int32_t stageId) {
  const StageLook look = StageLookOf(stageId);
  CueSheetWriter sheet;
  // Ground impacts, one per area (cue + 10 x area id picks the variant).
  AddCue(sheet, "GROUND_0", 0, MakeTone(look.ambienceHz * 0.5f, 0.15f, 0.5f, kSampleRate), false);
  AddCue(sheet, "GROUND_1", 1, MakeTone(look.ambienceHz * 0.6f, 0.15f, 0.5f, kSampleRate), false);
  return sheet.Build();
}

Bytes BuildStageAmbienceCues(int32_t stageId) {
  const StageLook look = StageLookOf(stageId);
  CueSheetWriter sheet;
  char name[32];
  // Ten half-second beds AMB_00 to AMB_09, each 5% higher than the last, e.g. 120 Hz rising to 174
  // Hz for the training room; the entrance and round-end beds after them are 2 s and loop.
  for (uint32_t id = 0; id < 10; ++id) {
    std::snprintf(name, sizeof name, "AMB_%02u", id);
    AddCue(sheet, name, id, MakeAmbienceBed(look.ambienceHz * (1.0f + 0.05f * id), 0.5f, 0.3f), false);
  }
  AddCue(sheet, "AMB_ENTRANCE", 10, MakeAmbienceBed(look.ambienceHz, 2.0f, 0.35f), true);
  AddCue(sheet, "AMB_ROUND_END", 11, MakeAmbienceBed(look.ambienceHz * 1.25f, 2.0f, 0.45f), true);
  return sheet.Build();
}

void BuildStageContent(DataTree& tree) {
  const StageTable* table = BuiltInStageTable();
  for (int32_t id = 0; id < table->stageCount; ++id) {
    const StageRow& row = table->rows[id];
    // A stage whose pack path repeats the previous row's is skipped with all three of its files;
    // only neighbouring rows are compared.
    if (id > 0 && row.files[kStageFilePack].path == table->rows[id - 1].files[kStageFilePack].path) continue;
    tree.Write(row.files[kStageFilePack].path, WriteEmz(BuildStagePack(id), 6));
    tree.Write(row.files[kStageFileCommonCues].path, BuildStageCommonCues(id));
    tree.Write(row.files[kStageFileAmbienceCues].path, BuildStageAmbienceCues(id));
  }
}

}  // namespace datagen
