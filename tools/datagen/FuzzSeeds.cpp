#include "tools/datagen/FuzzSeeds.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include <zlib.h>

#include "arcade/jvs/JvsFrame.h"
#include "io/CompressedForms.h"
#include "io/EmbContainer.h"
#include "net/nesys/NesysWire.h"
#include "platform/video/ShaderBlob.h"
#include "tools/datagen/ActionScriptWriter.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CharacterDynamicsContent.h"
#include "tools/datagen/StageContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/EndingContent.h"
#include "tools/datagen/LaylaCompressor.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/UserContent.h"
#include "tools/datagen/VfxContent.h"

namespace datagen {

namespace {

// A file of the sample tree whose name ends with `ending` seeds `target`, after `prefix` (the
// control bytes the target reads first; the sound targets take a leading even byte as "the
// rest is the data"). Files above `maxSize` bytes are left out: libFuzzer makes its largest seed
// the longest input it tries, and the tree's sound sheets, archives and containers run to
// hundreds of kilobytes or megabytes, which slows their targets to a crawl; the tree's small
// files and small sheets and archives made with the writers stand in for them. With `inside`
// set, the entries of that name inside the tree's containers are seeds too.
constexpr uint32_t kSmallSeed = 32 * 1024;

struct TreeRule {
  static constexpr uint32_t kAnySize = 0xFFFFFFFFu;
  const char* ending;
  const char* target;
  Bytes prefix;
  uint32_t maxSize = kSmallSeed;
  bool inside = false;
};

const std::vector<TreeRule>& TreeRules() {
  static const std::vector<TreeRule> rules = {
      {".csb", "cue_sheet", {0}},      {".csb", "utf_table", {0}},
      {".csb", "binary_stream", {0}},  {".cpk", "cpk_archive", {0}},
      {".cpk", "utf_table", {0}},      {".csb", "cue_sheet_copy", {0}},
      {".csb", "voice_start", {0, 0}}, {".emb", "emb_container", {}},
      {".emb", "shader_pack", {}},     {".sds", "technique_file", {}},
      {".emz", "memory_codec", {}},    {".emz", "file_inflate", {}},
      {".emo", "emo_model", {}},       {".ema", "ema_motion", {}},
      {".ema", "motion_remap", {}},
      {".dds", "texture_loader", {}},  {".png", "texture_loader", {}},
      {".tex.emb", "texture_pack", {}},
      // Every movie of the tree is larger; a decoder needs a whole one.
      {".wmv", "media_reader", {}, TreeRule::kAnySize},
      {".ems", "ems_layout", {}, kSmallSeed, true},  {".emm", "emm_material", {}, kSmallSeed, true},
      {".bvs", "vfx_bvs", {}, kSmallSeed, true},
  };
  return rules;
}

// Seeds made with the writers: target, file name, bytes.
struct MadeSeed {
  const char* target;
  const char* name;
  Bytes data;
};

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Three nodes in a row with a mirror table and a two-bone chain.
SkeletonSpec ChainSkeleton() {
  SkeletonSpec spec;
  spec.nodes = {{"Root", -1, 0, 1.0f, IdentityMatrix()},
                {"Upper", 0, 0, 1.0f, TranslationMatrix(1, 0, 0)},
                {"Lower", 1, 0, 1.0f, TranslationMatrix(1, 0, 0)}};
  spec.groups = {{"Arm", {1, 2}}};
  spec.mirrors = {MirrorSpec{0, {1, 0, 0}, {false, false, false}},
                  MirrorSpec{1, {0, 2, 0}, {true, false, false}},
                  MirrorSpec{2, {0, 0, 3}, {false, true, false}}};
  IkSpec chain;
  chain.subType = 2;
  chain.a = 0;
  chain.b = 1;
  chain.k = 2;
  spec.ik = {chain};
  return spec;
}

// A skinned quad on the chain skeleton with two sub-parts, and an unskinned strip.
Bytes SkinnedModel() {
  ModelSpec spec;
  spec.skeleton = ChainSkeleton();
  PartSpec part;
  part.vertexFlags = 0x201;
  part.vertexCount = 4;
  part.stride = 28;
  part.vertices = SkinnedVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {2, 2, 2, 1});
  part.samplerSets = {{{3, 2, 1, 0, 2, 1.0f, 2.0f}}, {}};
  part.subParts = {{{0, 0, 0, 1}, 0, {0, 1, 2}, {0, 1, 2}, "Skin"},
                   {{1, 1, 1, 1}, 1, {0, 2, 3, 3, 1, 0}, {2, 1}, "cloth"}};
  part.sphere = {0.5f, 0.5f, 0, 2};
  PartSpec strip;
  strip.vertexCount = 3;
  strip.stride = 12;
  strip.vertices.assign(36, 0);
  strip.primitiveMode = 1;
  strip.subParts = {{{0, 0, 0, 1}, 0, {0, 1, 2, 1, 0}, {}, "Unknown"}};
  spec.meshes = {{{{0, {part}}, {2, {strip}}}}};
  return WriteEmo(spec);
}

// A walk of the chain in the three key forms, a camera and a light.
Bytes ChainMotion() {
  MotionFileSpec spec;
  spec.skeleton = ChainSkeleton();
  AnimationSpec walk;
  walk.name = "Walk";
  walk.frameCount = 30;
  walk.tracks = {LinearTrack(0, 0, 0, {{0, 0.0f}, {29, 2.0f}}),
                 LinearTrack(1, 1, 2, {{0, 0.0f}, {10, 45.0f}, {29, -30.0f}}),
                 LinearTrack(2, 2, 1, {{0, 1.0f}, {29, 1.5f}}, true)};
  TrackSpec hermite;
  hermite.node = 2;
  hermite.component = 1;
  hermite.keys = {{0, 0.0f, true, 0.0f, 1.0f}, {300, 90.0f, true, -1.0f, 0.0f}};
  hermite.wideFrames = true;
  walk.tracks.push_back(hermite);
  AnimationSpec camera;
  camera.name = "Camera";
  camera.kind = 1;
  camera.tracks = {LinearTrack(0, 0, 2, {{0, -5.0f}, {1, -4.0f}})};
  AnimationSpec light;
  light.name = "Light";
  light.kind = 2;
  light.lightType = 1;
  light.tracks = {LinearTrack(0, 1, 0, {{0, 0.5f}, {1, 0.25f}})};
  spec.animations = {walk, camera, light};
  return WriteEma(spec);
}

// A walk over a skeleton that shares some node names with the remap target's model, in another
// order and case, and has nodes of its own.
Bytes MotionOfAnotherSkeleton() {
  MotionFileSpec spec;
  spec.skeleton.nodes = {{"head", -1, 0, 0.5f, IdentityMatrix()},
                         {"SPINE", 0, 0, 1.0f, TranslationMatrix(0, -1, 0)},
                         {"Tail", 1, 0, 1.0f, TranslationMatrix(0, 0, -1)},
                         {"handl", 1, 0, 0.5f, TranslationMatrix(2, 0, 0)}};
  AnimationSpec walk;
  walk.name = "Walk";
  walk.frameCount = 10;
  walk.tracks = {LinearTrack(1, 1, 0, {{0, 0.0f}, {9, 30.0f}}),
                 LinearTrack(2, 0, 2, {{0, 0.0f}, {9, 1.0f}}, true),
                 LinearTrack(3, 2, 0, {{0, 1.0f}, {9, 2.0f}})};
  spec.animations = {walk};
  return WriteEma(spec);
}

Bytes Dds(uint32_t format, bool cube, uint32_t levels) {
  DdsSpec spec;
  spec.format = format;
  spec.width = 16;
  spec.height = 8;
  spec.levels = levels;
  spec.mipCountFlag = levels > 1;
  spec.cube = cube;
  if (cube) spec.height = 16;
  return WriteDds(spec, [](uint32_t face, uint32_t level, uint32_t x, uint32_t y) {
    return 0xFF000000u | (face * 40u) << 16 | (x * 16u) << 8 | (y * 16u + level * 50u);
  });
}

Bytes Png(bool alpha) {
  std::vector<uint32_t> pixels(12 * 5);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80FF0000u | static_cast<uint32_t>(i * 4);
  return WritePng(12, 5, pixels, alpha);
}

Bytes TexturePack() {
  EmbWriter pack;
  pack.Add("face.dds", Dds(21, false, 3));
  pack.Add("sky.dds", Dds(21, true, 1));
  pack.AddAbsent("gone.dds");
  return pack.Build();
}

// Frames as the line carries them: sync, node, length, data, sum (escaped).
Bytes JvsLine(const std::vector<std::pair<uint8_t, Bytes>>& frames) {
  Bytes line;
  for (const auto& [node, data] : frames) {
    uint8_t encoded[kJvsMaxEncodedFrame];
    const int length =
        EncodeJvsFrame(node, data.data(), static_cast<int>(data.size()), encoded);
    line.insert(line.end(), encoded, encoded + length);
  }
  return line;
}

// The host's start-up and one poll: reset twice, addresses, identification, versions,
// features, then switches, coins and analogue inputs.
std::vector<std::pair<uint8_t, Bytes>> HostFrames() {
  return {{0xFF, {0xF0, 0xD9}}, {0xFF, {0xF0, 0xD9}}, {0xFF, {0xF1, 0x01}},
          {0x01, {0x10}},       {0x01, {0x11, 0x12, 0x13}}, {0x01, {0x14}},
          {0x01, {0x20, 0x02, 0x02, 0x21, 0x02, 0x22, 0x04}}, {0x01, {0x30, 0x01, 0x00, 0x01}}};
}

// The same frames as the simulated board's target cuts its input: node, length, data.
Bytes BoardFrames() {
  Bytes out;
  for (const auto& [node, data] : HostFrames()) {
    out.push_back(node == 0xFF ? 3 : node);
    out.push_back(static_cast<uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// A bus start-up with one board as the link's target reads it: the node count, then one reply
// record (length, data) per frame the link sends: the reset (no reply is read), the address,
// identification, three revisions, the feature list (two players of 13 switches, two coin
// slots), the two start-up commands, then polls of the configuration node and the board.
Bytes LinkStartUp() {
  Bytes out = {0};
  auto add = [&out](const Bytes& reply) {
    out.push_back(static_cast<uint8_t>(reply.size()));
    out.insert(out.end(), reply.begin(), reply.end());
  };
  add({});
  add({1, 1});
  add(Concat({1, 1}, Concat(Text("VX I/O BOARD;Ver1.00"), {0})));
  add({1, 1, 0x13});
  add({1, 1, 0x30});
  add({1, 1, 0x10});
  add({1, 1, 1, 2, 13, 0, 2, 2, 0, 0, 0});
  add({1, 1});
  add({1, 1});
  for (int poll = 0; poll < 3; ++poll) {
    add({1, 1, 0x01});
    add({1, 1, 0x00, 0x80, 0x00, 0x40, 0x00, 1, 0x00, 0x03, 0x00, 0x00});
  }
  return out;
}

// Replies to the devices' commands: three set-up bytes (switch players, bytes per player, coin
// slots), then per reply the device, the command's index and the reply's bytes.
Bytes JvsReplies() {
  return {2, 2, 2,
          1, 1, 0x01, 0x00, 0x80, 0x00, 0x40, 0x00,  // switches of two players
          1, 3, 0x01, 0x00, 0x05,                     // one coin slot
          1, 5, 0x01,                                 // coin decrement answered
          0, 0, 0x01, 0x01,                           // configuration node
          2, 9, 0x01, 0x00, 0x00};
}

// Two entries using most track kinds: a looping stance with a speed range and a condition, and
// an attack with a box, movement, flags, a blend and a command.
Bytes SampleScriptBlock() {
  const float rates[6] = {0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 1.0f};
  BoxElementSpec box;
  box.pointA = 13;
  box.pointB = 15;
  ScriptBlockSpec spec;
  ScriptEntrySpec stance;
  stance.length = 12;
  stance.flags = 0x80;
  stance.tracks = {{1, {{0, 12, MotionElement(0, 0, 0x10, 0, 12)}}},
                   {4, {{4, 8, SpeedElement(0.5f)}}},
                   {0, {{6, 7, ConditionElement(1, 0, 1, -1)}}}};
  ScriptEntrySpec attack;
  attack.length = 20;
  attack.boundary1 = 4;
  attack.boundary2 = 8;
  attack.attributes = 0x30;
  attack.tracks = {{7, {{4, 8, BoxElement(box)}}},
                   {5, {{0, 1, MovementElement(0.1f, 0.2f, 0x110011, 0.0f, -0.01f)}}},
                   {3, {{0, 20, FlagElement(0x2)}}},
                   {2, {{0, 10, BlendElement(1, 3, rates)}}},
                   {10, {{2, 3, CommandElement(2, 0, 1)}}}};
  spec.entries = {stance, attack};
  spec.sizeTable.assign(28 * 6, 0.1f);
  return WriteActionScript(spec);
}

// A fighter's block with two damage sets and one entry of every track the character receives:
// windows, masks, box adjustments, armour, opponent control and script commands.
Bytes FighterScriptBlock() {
  BoxElementSpec strike;
  strike.pointA = 13;
  strike.damageSet = 1;
  BoxElementSpec grab = strike;
  grab.pool = 2;
  grab.damageSet = 0;
  auto words = [](std::initializer_list<uint32_t> values) {
    ByteWriter out;
    for (uint32_t v : values) out.U32(v);
    return out.Take();
  };
  ScriptEntrySpec attack;
  attack.length = 16;
  attack.boundary1 = 3;
  attack.boundary2 = 6;
  attack.tracks = {{7, {{3, 6, BoxElement(strike)}, {8, 9, BoxElement(grab)}}},
                   {6, {{0, 10, words({0, 2})}, {0, 10, words({0x40000000u, 1})}}},
                   {8, {{0, 16, words({1, 0x7777F})}}},
                   {9, {{0, 16, words({0, 0, 0, 0x3F000000u, 0x3F000000u, 0, 0x00010003u, 0})}}},
                   {11, {{0, 16, words({7, 0x00020003u})}}},
                   {12, {{2, 3, words({1, 0, 0, 0})}, {12, 13, words({0, 0, 0, 0})}}},
                   {10, {{1, 2, CommandElement(0, 14, 0)}, {4, 5, CommandElement(0, 18, 20)}}}};
  ScriptBlockSpec spec;
  spec.entries = {attack, attack};
  spec.sizeTable.assign(28 * 6, 0.1f);
  DamageRowSpec hit;
  hit.damage = 40;
  hit.reactionType = 1;
  hit.reactionScript = 1;
  hit.defenderStop = 10;
  hit.reactionFrames = 12;
  spec.damageSets = {DamageSetSpec(12, hit), DamageSetSpec(12, hit)};
  return WriteActionScript(spec);
}

// A small cue sheet with most of what the tree's sheets hold: cues of short ADX tones, one with
// a voice limit group, a synth playing two others in turn, and an AISAC control.
Bytes SmallCueSheet() {
  CueSheetWriter sheet;
  const AdxEncodeOptions options;
  const uint32_t samples = 480;
  sheet.voiceLimitGroups.push_back({"HIT", 2});
  sheet.AddCue("hit", 0, EncodeAdx({MakeTone(440, 0.01f, 0.5f, 48000)}, options), samples, "HIT");
  sheet.AddCue("step", 1, EncodeAdx({MakeTone(220, 0.01f, 0.5f, 48000)}, options), samples);
  sheet.AddCue("pair", 2,
               EncodeAdx({MakeTone(330, 0.01f, 0.5f, 48000), MakeTone(660, 0.01f, 0.5f, 48000)}, options),
               samples);
  SynthDef both;
  both.name = "both";
  both.kind = 1;
  both.playMode = 1;
  both.children = {"hit", "step"};
  sheet.synths.push_back(both);
  sheet.cues.push_back({"both", 3, "both", "", 0});
  AisacDef aisac;
  aisac.name = "distance";
  AisacGraphDef graph;
  graph.points = {{0, 10000}, {10000, 0}};
  aisac.graphs = {graph};
  sheet.aisacs.push_back(aisac);
  return sheet.Build();
}

// A small archive: two files by path, one of them stored compressed, and the same by ID.
Bytes SmallArchive(bool byId) {
  CpkWriter archive;
  archive.itoc = byId;
  Bytes text(600);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("voice "[i % 6]);
  CpkFileDef tone;
  tone.name = "one.adx";
  tone.data = EncodeAdx({MakeTone(440, 0.01f, 0.5f, 48000)}, AdxEncodeOptions());
  archive.Add(tone);
  CpkFileDef packed;
  packed.directory = "sub";
  packed.name = "two.txt";
  packed.id = 1;
  packed.data = text;
  packed.compress = true;
  archive.Add(packed);
  return archive.Build();
}

// LAN packets as a cabinet sends them (channel and length header, then the payload), in
// records of a 2-byte length and the bytes (the lan_packets target's input).
Bytes LanPacket(int32_t channel, const Bytes& payload) {
  const uint16_t header = static_cast<uint16_t>(payload.size() << 5 | static_cast<size_t>(channel));
  return Concat({static_cast<uint8_t>(header & 0xFF), static_cast<uint8_t>(header >> 8)}, payload);
}

Bytes LanRecord(const Bytes& bytes) {
  return Concat({static_cast<uint8_t>(bytes.size() & 0xFF), static_cast<uint8_t>(bytes.size() >> 8)}, bytes);
}

Bytes SyncMessage(uint8_t player, uint8_t round, uint8_t kind, int32_t value, int32_t input) {
  ByteWriter out;
  for (uint8_t b : {player, round, kind, uint8_t{0}}) out.U8(b);
  out.U32(static_cast<uint32_t>(value));
  out.U32(static_cast<uint32_t>(input));
  return out.Take();
}

Bytes LanTraffic() {
  const Bytes join = Concat({0, 0, 0, 0, 1, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0},
                            Concat(Text("1.0"), Bytes(13, 0)));
  const Bytes input = LanPacket(3, SyncMessage(1, 0, 1, 5, 0x40));
  const Bytes batch = Concat(Concat(LanPacket(1, join), LanPacket(0, {})), input);
  Bytes out = {7};
  out = Concat(out, LanRecord(batch));
  // A packet split over two receives, then one that claims more than any batch holds.
  out = Concat(out, LanRecord(Bytes(input.begin(), input.begin() + 5)));
  out = Concat(out, LanRecord(Bytes(input.begin() + 5, input.end())));
  return Concat(out, LanRecord({0xE2, 0xFF, 1, 2, 3}));
}

// A battle of a local and a remote player: the opponent's start signal, frames with inputs
// that arrive, its stop signal and the next round (the net_input_sync target's operations).
Bytes SyncExchange() {
  Bytes out = {1 << 2};
  auto message = [&out](const Bytes& bytes) {
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  message(SyncMessage(1, 0, 0, 0, 0));
  for (int32_t frame = 1; frame < 6; ++frame) {
    message(SyncMessage(1, 0, 1, frame, 0x10 * frame));
    out.push_back(2);
    out.push_back(static_cast<uint8_t>(frame));
  }
  message(SyncMessage(1, 0, 0, 1, 0));
  out.push_back(1);
  out.push_back(3);
  message(SyncMessage(1, 1, 0, 0, 0));
  return out;
}

// Replies of the network service: a status reply with its text, an error, a ranking list and
// a message, each an 8-byte header (tag, total length) and its body.
Bytes ServiceReply(const char (&tag)[5], const Bytes& body) {
  ByteWriter out;
  out.U32(nesys::Tag(tag));
  out.U32(static_cast<uint32_t>(nesys::kHeaderSize + body.size()));
  return Concat(out.Take(), body);
}

Bytes ServiceReplies() {
  const Bytes status = Concat({0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 9}, Text("0 OK"));
  return Concat(Concat(ServiceReply("-c..", status), ServiceReply("-e..", Text("(1203) refused"))),
                Concat(ServiceReply("-l..", Concat({0, 0, 0, 1}, Text("12,AB,3000"))),
                       ServiceReply("-m..", Text("closing at 22:00"))));
}

// The same replies cut into pieces of the given size (the nesys_pipe target's input), then every
// reply dispatched.
Bytes ServicePieces(size_t pieceSize) {
  const Bytes replies = ServiceReplies();
  Bytes out;
  for (size_t at = 0; at < replies.size(); at += pieceSize) {
    const size_t length = std::min(pieceSize, replies.size() - at);
    out.push_back(static_cast<uint8_t>((length - 1) >> 8));
    out.push_back(static_cast<uint8_t>((length - 1) & 0xFF));
    out.insert(out.end(), replies.begin() + static_cast<ptrdiff_t>(at),
               replies.begin() + static_cast<ptrdiff_t>(at + length));
  }
  out.push_back(0xC0);
  return out;
}

std::vector<MadeSeed> MadeSeeds() {
  std::vector<MadeSeed> seeds;
  const Bytes adx = EncodeAdx({MakeTone(440, 0.02f, 0.5f, 48000), MakeTone(660, 0.02f, 0.5f, 48000)},
                              AdxEncodeOptions());
  seeds.push_back({"adx", "tone.adx", Concat({0}, adx)});
  Bytes text(3000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("fight!"[i % 6] + i % 13);
  seeds.push_back({"layla", "entry.bin", Concat({0x0B, 0xB8, 0}, LaylaCompress(text))});

  const Bytes model = SkinnedModel();
  const Bytes motion = ChainMotion();
  seeds.push_back({"emo_model", "quad.emo", model});
  seeds.push_back({"ema_motion", "chain.ema", motion});
  seeds.push_back({"emb_container", "textures.emb", TexturePack()});
  seeds.push_back({"stage_load", "street.emb", BuildStagePack(0)});
  seeds.push_back({"stage_load", "training.emb", BuildStagePack(11)});
  seeds.push_back({"action_script", "moves.script", SampleScriptBlock()});
  seeds.push_back({"vfx_bvs", "common.bvs", WriteBvs(CommonVfxTable())});
  seeds.push_back({"vfx_bvs", "character.bvs", WriteBvs(CharacterVfxTable(0))});
  seeds.push_back({"vfx_tree", "common.emz", CommonVfxTree()});
  seeds.push_back({"particle_data", "sparks.eme", WriteEme(HitSparkParticles(2))});
  seeds.push_back({"particle_data", "dust.eme", WriteEme(DustParticles())});
  seeds.push_back({"particle_data", "super.eme", WriteEme(SuperBurstParticles())});
  seeds.push_back({"trail_data", "streak.btr", WriteBtr({StrikeStreak(15, 13), StrikeStreak(19, 17)})});
  seeds.push_back({"damage_rows", "fighter.script", FighterScriptBlock()});
  seeds.push_back({"dynamics_chains", "belt.bsr", BuildDynamicsBlock(RosterLook(4), 0)});
  seeds.push_back({"dynamics_chains", "scarf.bsr", BuildDynamicsBlock(RosterLook(4), 1)});
  seeds.push_back({"texture_pack", "textures.emb", TexturePack()});
  seeds.push_back({"ending_subtitles", "F03_eng.emb", MakeEndingSubtitles(3, 1)});
  seeds.push_back({"ending_subtitles", "F04_jpn.emb", MakeEndingSubtitles(4, 0)});
  seeds.push_back({"texture_loader", "dxt1.dds", Dds(0x31545844, false, 4)});
  seeds.push_back({"texture_loader", "dxt5.dds", Dds(0x35545844, false, 2)});
  seeds.push_back({"texture_loader", "cube.dds", Dds(21, true, 2)});
  seeds.push_back({"texture_loader", "rgb.png", Png(false)});
  seeds.push_back({"texture_loader", "rgba.png", Png(true)});
  seeds.push_back({"memory_codec", "model.emz", WriteEmz(model)});
  seeds.push_back({"file_inflate", "model.emz", WriteEmz(model)});
  GzipFields fields;
  fields.name = "motion.ema";
  fields.comment = "sample";
  fields.extra = {'V', 'X', 2, 0, 1, 2};
  fields.headerCrc = true;
  seeds.push_back({"memory_codec", "motion.gz", WriteGzip(motion, fields)});
  seeds.push_back({"file_inflate", "motion.gz", WriteGzip(motion, fields)});

  int index = 0;
  for (const PackShader& shader : UserVertexShaders()) {
    if (index++ >= 4) break;
    seeds.push_back({"shader_blob", "vertex.blob",
                     platform::BuildShaderBlob(platform::ShaderStage::kVertex, 3, shader.glsl)});
  }
  index = 0;
  for (const PackShader& shader : UserPixelShaders()) {
    if (index++ >= 4) break;
    seeds.push_back({"shader_blob", "pixel.blob",
                     platform::BuildShaderBlob(platform::ShaderStage::kPixel, 3, shader.glsl)});
  }

  const char* chunk =
      "local t = {}\nfor i = 1, 10 do t[i] = i * 2 end\ncoroutine.yield()\n"
      "local s = 0\nfor _, v in ipairs(t) do s = s + v end\nreturn s\n";
  for (uint8_t flags : {0, 3, 12}) seeds.push_back({"script_chunk", "task.lua", Concat({flags}, Text(chunk))});
  seeds.push_back({"launch_settings", "vorlax4.cfg",
                   Text("# settings\nheadless = 1\nframes = 600\nsnapshot_dir = out\n"
                        "snapshot_every = 120\njvs_device = /dev/ttyS0\nrun_dir = /tmp\n")});
  // As other systems' editors save it: a byte-order mark first, values in quotes, CR LF.
  seeds.push_back({"launch_settings", "quoted.cfg",
                   Text("\xEF\xBB\xBF" "backup_dir = \"/srv/cab 1/backup\"\r\n"
                        "frames = \"60\"\r\nrun_dir = \"run\r\ncontent_dir =\r\n")});
  // Lines ended by a CR alone, as older editors save them, one of them bad.
  seeds.push_back({"launch_settings", "cr-only.cfg",
                   Text("headless = 1\rframes = 6\x1B[0\rsnapshot_dir = out\r\rlan_port = 31300\r")});
  // Single-quoted values, one of them quoted at one end only.
  seeds.push_back({"launch_settings", "single-quoted.cfg",
                   Text("backup_dir = '/srv/cab 1/backup'\nframes = '60'\n"
                        "backup_pass_phrase = \"it's\"\nrun_dir = 'run\n")});
  // As an editor's "Unicode" saves it: UTF-16 in either byte order, with and without its mark.
  struct Utf16Seed {
    const char* name;
    bool bigEndian;
    bool mark;
  };
  const Utf16Seed utf16Seeds[] = {{"utf16-le.cfg", false, false},
                                  {"utf16-le-mark.cfg", false, true},
                                  {"utf16-be.cfg", true, false},
                                  {"utf16-be-mark.cfg", true, true}};
  for (const Utf16Seed& seed : utf16Seeds) {
    Bytes utf16;
    if (seed.mark) utf16 = seed.bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (const char c : std::string("headless = 1\r\nframes = 60\r\n")) {
      const auto byte = static_cast<uint8_t>(c);
      utf16.push_back(seed.bigEndian ? 0 : byte);
      utf16.push_back(seed.bigEndian ? byte : 0);
    }
    seeds.push_back({"launch_settings", seed.name, utf16});
  }

  seeds.push_back({"jvs_frame", "start-up.bin", JvsLine(HostFrames())});
  seeds.push_back({"sim_jvs_board", "start-up.bin", JvsLine(HostFrames())});
  seeds.push_back({"sim_jvs_board", "frames.bin", BoardFrames()});
  seeds.push_back({"jvs_reply", "poll.bin", JvsReplies()});
  seeds.push_back({"jvs_link", "start-up.bin", LinkStartUp()});
  seeds.push_back({"motion_remap", "chain.ema", motion});
  seeds.push_back({"motion_remap", "other.ema", MotionOfAnotherSkeleton()});
  // Profile pictures: the first byte picks the entry of the container after it.
  const Bytes pictures = BuildPictureContainer({BuildGuildFlagPicture(0), Bytes(), BuildGuildFlagPicture(1)});
  const char* const kPictureSeeds[4] = {"entry0.emb", "entry1.emb", "entry2.emb", "entry3.emb"};
  for (uint8_t id = 0; id < 4; ++id) seeds.push_back({"profile_picture", kPictureSeeds[id], Concat({id}, pictures)});
  seeds.push_back({"title_effect_table", "table.emb", BuildTitleEffectTable(UserTitleEffects())});

  const Bytes sheet = SmallCueSheet();
  for (const char* target : {"cue_sheet", "utf_table", "binary_stream", "cue_sheet_copy"}) {
    seeds.push_back({target, "small.csb", Concat({0}, sheet)});
  }
  seeds.push_back({"voice_start", "small.csb", Concat({0, 0}, sheet)});
  for (bool byId : {false, true}) {
    const Bytes archive = SmallArchive(byId);
    seeds.push_back({"cpk_archive", byId ? "by-id.cpk" : "by-path.cpk", Concat({0}, archive)});
    seeds.push_back({"utf_table", byId ? "by-id.cpk" : "by-path.cpk", Concat({0}, archive)});
  }
  seeds.push_back({"lan_packets", "traffic.bin", LanTraffic()});
  seeds.push_back({"net_input_sync", "round.bin", SyncExchange()});
  seeds.push_back({"nesys_replies", "replies.bin", ServiceReplies()});
  seeds.push_back({"nesys_pipe", "whole.bin", ServicePieces(1024)});
  seeds.push_back({"nesys_pipe", "pieces.bin", ServicePieces(7)});
  return seeds;
}

bool EndsWith(const std::string& text, const char* ending) {
  const std::string tail(ending);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Seeds are named after their source so that a listing shows where each came from.
bool WriteSeed(DataTree& seeds, const std::string& target, const std::string& name,
               const Bytes& data) {
  return seeds.Write(target + "\\" + name, data);
}

std::string SeedName(const std::filesystem::path& relative) {
  std::string name = relative.generic_string();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// The data of an "#EMZ" block (its header gives the size and where the raw deflate stream
// starts); empty when it does not inflate to that size.
Bytes InflateEmz(const uint8_t* data, uint32_t size) {
  if (!IsEmzData(data, size) || size < 16) return {};
  const uint32_t expected = LoadLittleU32(data + 8);
  const uint32_t start = LoadLittleU32(data + 12);
  if (start > size || expected > (64u << 20)) return {};
  Bytes out(expected);
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return {};
  stream.next_in = const_cast<uint8_t*>(data + start);
  stream.avail_in = size - start;
  stream.next_out = out.data();
  stream.avail_out = expected;
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return result == Z_STREAM_END && stream.total_out == expected ? out : Bytes();
}

// The named entries of a container (and of the containers inside it, compressed or not) that
// the rules marked `inside` take as seeds.
void WriteEntrySeeds(DataTree& seeds, const std::string& name, const uint8_t* data, uint32_t size,
                     int depth) {
  if (depth > 4) return;
  if (IsEmzData(data, size)) {
    const Bytes inflated = InflateEmz(data, size);
    WriteEntrySeeds(seeds, name, inflated.data(), static_cast<uint32_t>(inflated.size()), depth + 1);
    return;
  }
  if (!EmbHasMagic(data, size)) return;
  const EmbContainer container(data, size);
  for (uint32_t i = 0; i < container.Count(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    const char* entryName = container.ItemName(index);
    const uint8_t* entry = container.ItemData(index);
    if (entry == nullptr) continue;
    const std::string inner = name + "_" + (entryName != nullptr ? entryName : std::to_string(i));
    for (const TreeRule& rule : TreeRules()) {
      if (!rule.inside || entryName == nullptr || !EndsWith(entryName, rule.ending) ||
          container.ItemSize(index) > rule.maxSize) {
        continue;
      }
      WriteSeed(seeds, rule.target, inner, Bytes(entry, entry + container.ItemSize(index)));
    }
    WriteEntrySeeds(seeds, inner, entry, container.ItemSize(index), depth + 1);
  }
}

}  // namespace

bool WriteFuzzSeeds(const std::string& treeRoot, const std::string& seedRoot) {
  DataTree seeds(seedRoot);
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(treeRoot, error);
  if (error) {
    std::fprintf(stderr, "vxdata: cannot read %s\n", treeRoot.c_str());
    return false;
  }
  for (const auto& entry : it) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().generic_string();
    Bytes data;
    if (!ReadHostFile(path, &data)) return false;
    const std::string name = SeedName(std::filesystem::relative(entry.path(), treeRoot));
    for (const TreeRule& rule : TreeRules()) {
      if (!EndsWith(path, rule.ending) || data.size() > rule.maxSize) continue;
      WriteSeed(seeds, rule.target, name, Concat(rule.prefix, data));
    }
    WriteEntrySeeds(seeds, name, data.data(), static_cast<uint32_t>(data.size()), 0);
  }
  int number = 0;
  for (const MadeSeed& seed : MadeSeeds()) {
    WriteSeed(seeds, seed.target, std::to_string(number++) + "-" + seed.name, seed.data);
  }
  return seeds.Failures() == 0;
}

}  // namespace datagen
