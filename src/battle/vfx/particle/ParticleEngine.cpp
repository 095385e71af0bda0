/*
 * Runs particle effects out of four fixed pools carved from one caller-supplied block (effects,
 * emitter links, emitters and particles), each record handed out and returned through a ring of
 * free-record pointers. SpawnEffect builds an effect from a header's record tree: group records
 * become group emitters with a head particle and child emitters, particle records become emitters
 * with optional chains of sub-emitters, and each emitter is tied to the effect by a link that the
 * effect's state counts. UpdateEffect advances each linked emitter through dispatch-table ops
 * chosen by record kind, applies modifier records and frees emitters marked finished. An effect
 * that fails to build or loses its last emitter is set to -1 and returned by Sweep; random values
 * come from one shared linear congruential state.
 */
#include "battle/vfx/particle/ParticleEngine.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/system/ProgramEnding.h"

namespace {

// One linear congruential step per NextRandom: the state is multiplied and incremented, wrapping
// modulo 2^32 through unsigned overflow.
constexpr uint32_t kRandomMultiplier = 1664525u;
constexpr uint32_t kRandomIncrement = 1013904223u;

// The class bits of a record's kind pick group, particle or modifier handling; KindIndex takes the
// low byte, which picks a slot in the dispatch tables.
uint16_t ClassOf(const ParticleRecord* record) { return record->kind & kParticleClassMask; }
int32_t KindIndex(const ParticleRecord* record) { return record->kind & 0xFF; }

// Records refer to each other by offset within the header; ParticleRecordAt turns an offset into a
// record, and every loop here treats a null result as the end of a list.
const ParticleRecord* ChildOf(const ParticleEffectHeader* header, const ParticleRecord* record) {
  return ParticleRecordAt(header, record->firstChild);
}
const ParticleRecord* SiblingOf(const ParticleEffectHeader* header, const ParticleRecord* record) {
  return ParticleRecordAt(header, record->nextSibling);
}

// The first child record of the particle class, or null.
const ParticleRecord* FirstParticleChild(const ParticleEffectHeader* header, const ParticleRecord* record) {
  // Used to find the one record that becomes an emitter's sub-emitter; particle children after the
  // first are not looked at here.
  for (const ParticleRecord* c = ChildOf(header, record); c != nullptr; c = SiblingOf(header, c)) {
    if (ClassOf(c) == kParticleClassParticle) return c;
  }
  return nullptr;
}

// Tells whether a record's parent offset names a group, so CreateChildEmitter can spot a group
// nested directly in a group.
bool IsGroupRecord(const ParticleEffectHeader* header, uint32_t offset) {
  const ParticleRecord* record = ParticleRecordAt(header, offset);
  return record != nullptr && ClassOf(record) == kParticleClassGroup;
}

// Records per pool in the block, each rounded to 16 bytes.
uint64_t Rounded(uint64_t bytes) { return (bytes + 15) & ~static_cast<uint64_t>(15); }

}  // namespace

// Reads the first four bytes of parameters, which SpawnEffect copies from the header's flags;
// memcpy keeps the read clear of alignment and aliasing rules.
uint32_t ParticleEffect::Flags() const {
  uint32_t flags;
  std::memcpy(&flags, parameters, sizeof flags);
  return flags;
}

// One engine per program, built on first use; its constructor fills the dispatch tables, so the
// ops exist before any pools do.
ParticleEngine& ParticleEngine::Instance() {
  static ParticleEngine engine;
  return engine;
}

ParticleEngine::ParticleEngine() { FillDispatchTables(); }

ParticleEngine::~ParticleEngine() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  ReleasePools();
}

// Negative counts give 0. Each pool's bytes are rounded up to a multiple of 16 and the four are
// summed in the order SetupPools carves them: 3 records of 20 bytes take 60, rounded to 64.
uint64_t ParticleEngine::BlockSize(const ParticlePoolConfig& c) {
  if (c.effects < 0 || c.links < 0 || c.emitters < 0 || c.particles < 0) return 0;
  return Rounded(sizeof(ParticleEffect) * static_cast<uint64_t>(c.effects)) +
         Rounded(sizeof(ParticleEmitterLink) * static_cast<uint64_t>(c.links)) +
         Rounded(sizeof(ParticleEmitter) * static_cast<uint64_t>(c.emitters)) +
         Rounded(sizeof(Particle) * static_cast<uint64_t>(c.particles));
}

// The block must hold at least BlockSize(*config) bytes and stays owned by the caller; only the
// pointer arrays are allocated here. Releasing first frees old arrays on a second setup, and
// effects from old pools are dropped from the list, not freed. Each count must be at least 2
// because a ring of n entries hands out at most n - 1 records.
int32_t ParticleEngine::SetupPools(const ParticlePoolConfig* config, void* block) {
  ReleasePools();
  if (config == nullptr || block == nullptr || config->effects < 2 || config->links < 2 ||
      config->emitters < 2 || config->particles < 2) {
    return 0;
  }
  auto* bytes = static_cast<uint8_t*>(block);
  struct Carve {
    Ring* ring;
    int32_t count;
    size_t stride;
  } carves[4] = {{&effectRing_, config->effects, sizeof(ParticleEffect)},
                 {&linkRing_, config->links, sizeof(ParticleEmitterLink)},
                 {&emitterRing_, config->emitters, sizeof(ParticleEmitter)},
                 {&particleRing_, config->particles, sizeof(Particle)}};
  // Carves the block in the same order and with the same 16-byte rounding as BlockSize; each ring
  // starts with every record's address listed, take and give at 0 and none live.
  for (Carve& c : carves) {
    c.ring->records = new (std::nothrow) void*[static_cast<size_t>(c.count)];
    // A failed allocation undoes the rings already built, so the engine is left with no pools at
    // all.
    if (c.ring->records == nullptr) {
      ReleasePools();
      return 0;
    }
    for (int32_t i = 0; i < c.count; ++i) c.ring->records[i] = bytes + c.stride * static_cast<size_t>(i);
    c.ring->size = c.count;
    c.ring->take = c.ring->give = c.ring->live = 0;
    bytes += Rounded(c.stride * static_cast<uint64_t>(c.count));
  }
  firstEffect_ = lastEffect_ = nullptr;
  return 1;
}

void ParticleEngine::ReleasePools() {
  for (Ring* ring : {&effectRing_, &linkRing_, &emitterRing_, &particleRing_}) {
    delete[] ring->records;
    *ring = Ring{};
  }
  firstEffect_ = lastEffect_ = nullptr;
}

// Pool 0 is effects, 1 links, 2 emitters and 3 particles; any other number reports 0.
int32_t ParticleEngine::LiveCount(int32_t pool) const {
  const Ring* rings[4] = {&effectRing_, &linkRing_, &emitterRing_, &particleRing_};
  return pool >= 0 && pool < 4 ? rings[pool]->live : 0;
}

// The last free entry always stays in the ring: a take that would use it is refused, so a record
// still in use is never handed out again.
void* ParticleEngine::Ring::Take() {
  // Free records sit from take up to give, wrapping; with size 3 and both at 0, two takes succeed
  // and a third is refused because take would meet give.
  if (records == nullptr) return nullptr;
  const int32_t next = take + 1 >= size ? 0 : take + 1;
  if (next == give) return nullptr;
  void* record = records[take];
  take = next;
  ++live;
  return record;
}

// The record must have been taken from this ring and not given back since; it is stored at give,
// the end of the free run, and give moves on with the same wraparound.
void ParticleEngine::Ring::Give(void* record) {
  records[give] = record;
  give = give + 1 >= size ? 0 : give + 1;
  --live;
}

uint32_t ParticleEngine::NextRandom() {
  random_ = random_ * kRandomMultiplier + kRandomIncrement;
  return random_;
}

float ParticleEngine::RandomFloat() {
  // Keeps the top 23 bits of the state as a mantissa and sets the exponent of 1.0, so the bits
  // read as a float in [1, 2); subtracting 1 gives [0, 1), with all-zero top bits giving exactly
  // 0.
  const uint32_t bits = (NextRandom() >> 9) | 0x3F800000u;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value - 1.0f;
}

Vec4 ParticleEngine::RandomDirection() {
  // Three draws in a fixed order, the first going to z and the last to x, so one seed always
  // yields the same vector; each component lies in [-0.5, 0.5) before normalizing, and w stays 1.
  const float r1 = RandomFloat();
  const float r2 = RandomFloat();
  const float r3 = RandomFloat();
  return ParticleNormalize(Vec4{r3 - 0.5f, r2 - 0.5f, r1 - 0.5f, 1.0f});
}

Vec4 ParticleEngine::RandomConeDirection(float halfAngle) {
  // Builds a direction around +y: y steps from cos(halfAngle) toward 1 in 256 even steps, s is the
  // matching radius and phi is a random byte times 0.5. With a right-angle half angle c is 0, so
  // byte 128 gives y = 0.5 and s of about 0.866.
  const float c = CosF(halfAngle);
  const auto b1 = static_cast<float>(NextRandom() & 0xFF);
  const float y = c + b1 * (1.0f - c) / 256.0f;
  const float s = SqrtF(1.0f - y * y);
  const float phi = static_cast<float>(NextRandom() & 0xFF) * 0.5f;
  return ParticleNormalize(Vec4{CosF(phi) * s, y, SinF(phi) * s, 1.0f});
}

// Pool records are zeroed on the way out, so every emitter field starts at 0 or null; creators
// rely on link staying null until LinkEmitter sets it.
ParticleEmitter* ParticleEngine::TakeEmitter() {
  auto* emitter = static_cast<ParticleEmitter*>(emitterRing_.Take());
  if (emitter != nullptr) std::memset(static_cast<void*>(emitter), 0, sizeof *emitter);
  return emitter;
}

Particle* ParticleEngine::TakeParticle() {
  auto* particle = static_cast<Particle*>(particleRing_.Take());
  if (particle != nullptr) std::memset(static_cast<void*>(particle), 0, sizeof *particle);
  return particle;
}

void ParticleEngine::InitEmitter(ParticleEmitter* emitter, ParticleEffect* effect, const ParticleRecord* record) {
  emitter->effect = effect;
  emitter->record = record;
  // Starts at 0x41 and adds 4 for a textured record and 2 for a lit effect, giving 0x41, 0x43,
  // 0x45 or 0x47; a textured record in a lit effect gets 0x47.
  int32_t layout = 0x41;
  if (record->flags & kRecordTextured) layout += 4;
  if (effect->Flags() & kParticleEffectLit) layout += 2;
  emitter->vertexLayout = layout;
}

void ParticleEngine::LinkEmitter(ParticleEffect* effect, ParticleEmitter* emitter) {
  // With the link pool empty the emitter keeps a null link, which every creator checks before
  // discarding it. Otherwise the link is appended to the effect's list and the effect's state
  // counts one more emitter.
  auto* link = static_cast<ParticleEmitterLink*>(linkRing_.Take());
  if (link == nullptr) return;
  link->emitter = emitter;
  emitter->link = link;
  link->next = nullptr;
  link->prev = effect->lastLink;
  if (effect->lastLink != nullptr) effect->lastLink->next = link;
  else effect->firstLink = link;
  effect->lastLink = link;
  ++effect->state;
}

void ParticleEngine::FreeParticle(Particle* particle) {
  if (particle == nullptr) return;
  ParticleEmitter* owner = particle->owner;
  // Only particles flagged pending or active sit in an owner's list, the flag choosing which; a
  // group's head particle carries neither and goes straight back to the ring. Null is ignored.
  if (owner != nullptr && (particle->flags & (kParticlePending | kParticleActive))) {
    const bool pending = (particle->flags & kParticlePending) != 0;
    Particle*& first = pending ? owner->pendingFirst : owner->activeFirst;
    Particle*& last = pending ? owner->pendingLast : owner->activeLast;
    if (particle->prev != nullptr) particle->prev->next = particle->next;
    else first = particle->next;
    if (particle->next != nullptr) particle->next->prev = particle->prev;
    else last = particle->prev;
    if (pending) --owner->pendingCount;
    else --owner->activeCount;
  }
  particle->flags &= ~(kParticlePending | kParticleActive);
  particleRing_.Give(particle);
}

void ParticleEngine::AppendParticle(ParticleEmitter* emitter, Particle* particle) {
  // A negative age means a delayed particle: it waits in the pending list until UpdateEffect ages
  // it past 0, while age 0 goes straight to the active list.
  const bool pending = particle->age < 0.0f;
  particle->flags = (particle->flags & ~(kParticlePending | kParticleActive)) |
                    (pending ? kParticlePending : kParticleActive);
  Particle*& first = pending ? emitter->pendingFirst : emitter->activeFirst;
  Particle*& last = pending ? emitter->pendingLast : emitter->activeLast;
  particle->next = nullptr;
  particle->prev = last;
  if (last != nullptr) last->next = particle;
  else first = particle;
  last = particle;
  if (pending) ++emitter->pendingCount;
  else ++emitter->activeCount;
}

void ParticleEngine::ReleaseEmitterRecord(ParticleEmitter* emitter) {
  // Frees the head first, then both lists; each next pointer is read before its particle goes back
  // to the ring.
  if (emitter->head != nullptr) FreeParticle(emitter->head);
  emitter->head = nullptr;
  for (Particle* p = emitter->pendingFirst; p != nullptr;) {
    Particle* next = p->next;
    FreeParticle(p);
    p = next;
  }
  for (Particle* p = emitter->activeFirst; p != nullptr;) {
    Particle* next = p->next;
    FreeParticle(p);
    p = next;
  }
  emitterRing_.Give(emitter);
}

// A freed emitter must not stay reachable: its group's child list and the sub-emitter and
// source-child pointers of the effect's other emitters let go of it.
void ParticleEngine::ForgetEmitter(ParticleEmitter* emitter) {
  if (ParticleEmitter* group = emitter->parentGroup) {
    if (emitter->childPrev != nullptr) emitter->childPrev->childNext = emitter->childNext;
    else group->firstChild = emitter->childNext;
    if (emitter->childNext != nullptr) emitter->childNext->childPrev = emitter->childPrev;
    else group->lastChild = emitter->childPrev;
    --group->childCount;
  }
  // Children lose their parentGroup, so a later free of a child never touches this record.
  for (ParticleEmitter* child = emitter->firstChild; child != nullptr; child = child->childNext) {
    child->parentGroup = nullptr;
  }
  ParticleEffect* effect = emitter->effect;
  if (effect == nullptr) return;
  // Walks every linked emitter of the effect, dropping sub-emitter and source-child pointers that
  // name this one.
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
    ParticleEmitter* other = l->emitter;
    if (other == nullptr) continue;
    if (other->subEmitter == emitter) other->subEmitter = nullptr;
    if (other->sourceChild == emitter) other->sourceChild = nullptr;
  }
}

// A half-built emitter goes with everything built for it so far: its child emitters and its
// chain of sub-emitters, so no emitter is left behind that nothing would ever finish.
void ParticleEngine::DiscardEmitter(ParticleEmitter* emitter) {
  while (emitter->firstChild != nullptr) DiscardEmitter(emitter->firstChild);
  // Each child's discard above leaves firstChild through ForgetEmitter, which is what ends that
  // loop. The sub-emitter pointer is cleared first because this emitter may not be linked yet, and
  // ForgetEmitter only clears pointers held by linked emitters.
  if (ParticleEmitter* sub = emitter->subEmitter) {
    emitter->subEmitter = nullptr;
    DiscardEmitter(sub);
  }
  // A linked emitter goes through FreeEmitter so its link is returned and the effect's count
  // drops; an unlinked one only needs forgetting and its record released.
  if (emitter->link != nullptr) {
    FreeEmitter(emitter->link, emitter->effect);
  } else {
    ForgetEmitter(emitter);
    ReleaseEmitterRecord(emitter);
  }
}

void ParticleEngine::FreeEmitter(ParticleEmitterLink* link, ParticleEffect* effect) {
  // Ignores null arguments and a link already emptied, so freeing the same link twice does nothing
  // until it is handed out again.
  if (link == nullptr || effect == nullptr || link->emitter == nullptr) return;
  ParticleEmitter* emitter = link->emitter;
  ForgetEmitter(emitter);
  ReleaseEmitterRecord(emitter);
  if (link->prev != nullptr) link->prev->next = link->next;
  else effect->firstLink = link->next;
  if (link->next != nullptr) link->next->prev = link->prev;
  else effect->lastLink = link->prev;
  link->emitter = nullptr;
  linkRing_.Give(link);
  // The count reaching 0 here is what UpdateEffect turns into -1 for Sweep.
  --effect->state;
}

void ParticleEngine::InsertEffect(ParticleEffect* effect) {
  // Effects with orderKey 0 or below stay at the front and the new one goes before the first
  // positive key: with keys 0, -2, 4, 7 it lands between -2 and 4. SpawnEffect calls this while
  // orderKey is still 0 from the memset.
  ParticleEffect* before = firstEffect_;
  while (before != nullptr && before->orderKey <= 0) before = before->next;
  effect->next = before;
  effect->prev = before != nullptr ? before->prev : lastEffect_;
  if (effect->prev != nullptr) effect->prev->next = effect;
  else firstEffect_ = effect;
  if (before != nullptr) before->prev = effect;
  else lastEffect_ = effect;
}

void ParticleEngine::UnlinkEffect(ParticleEffect* effect) {
  if (effect->prev != nullptr) effect->prev->next = effect->next;
  else firstEffect_ = effect->next;
  if (effect->next != nullptr) effect->next->prev = effect->prev;
  else lastEffect_ = effect->prev;
  effect->next = effect->prev = nullptr;
}

ParticleEffect* ParticleEngine::SpawnEffect(const ParticleEffectHeader* header) {
  // Only headers with 1 in the upper 16 bits of type are spawned; others, and a full effect pool,
  // give null.
  if (header == nullptr || (header->type >> 16) != 1) return nullptr;
  auto* effect = static_cast<ParticleEffect*>(effectRing_.Take());
  if (effect == nullptr) return nullptr;
  std::memset(static_cast<void*>(effect), 0, sizeof *effect);
  // Starting values after zeroing: alpha scale 256, scale 1 and a position at the origin with w 1.
  effect->alphaScale = 256;
  effect->scale = 1.0f;
  effect->position = Vec4{0, 0, 0, 1};
  effect->rotation = Quat{0, 0, 0, 1};
  std::memcpy(effect->blockB, header->blockB, sizeof effect->blockB);
  std::memcpy(effect->parameters, &header->flags, sizeof effect->parameters);
  InsertEffect(effect);
  effect->header = header;
  const Vec4 origin{0, 0, 0, 1};
  // All four vector pointers name one local origin, valid only during this call, so top-level
  // emitters start from it.
  ParticleSpawnContext context{effect, nullptr, nullptr, nullptr, &origin, &origin, &origin, &origin};
  for (const ParticleRecord* r = ParticleRecordAt(header, header->firstRecord); r != nullptr; r = SiblingOf(header, r)) {
    ParticleEmitter* created = nullptr;
    context.emitter = nullptr;
    context.record = r;
    context.particle = nullptr;
    // Only group and particle records at the top level make emitters; modifiers and other classes
    // are skipped.
    if (ClassOf(r) == kParticleClassGroup) created = CreateGroup(context);
    else if (ClassOf(r) == kParticleClassParticle) created = CreateEmitter(context);
    else continue;
    // The effect stays in the list with state -1, so the next Sweep frees it and whatever emitters
    // it already linked; the caller gets null.
    if (created == nullptr) {
      effect->state = -1;
      return nullptr;
    }
    // Marks only top-level emitters; EmitFromParticle passes this flag on to sub-emitters.
    created->flags |= kEmitterAttached;
  }
  return effect;
}

ParticleEmitter* ParticleEngine::CreateGroup(ParticleSpawnContext& context) {
  ParticleEmitter* group = TakeEmitter();
  if (group == nullptr) return nullptr;
  InitEmitter(group, context.effect, context.record);
  // Mirroring is inherited from the emitter that spawned this one; at the top level there is none
  // and sourceChild stays null.
  if (context.emitter != nullptr && (context.emitter->flags & kEmitterMirrored)) group->flags |= kEmitterMirrored;
  group->sourceChild = context.emitter;
  LinkEmitter(context.effect, group);
  if (group->link == nullptr) {
    DiscardEmitter(group);
    return nullptr;
  }
  // The head particle holds the group's own state: owned by the group but in neither particle
  // list.
  Particle* head = TakeParticle();
  if (head == nullptr) {
    DiscardEmitter(group);
    return nullptr;
  }
  group->head = head;
  head->owner = group;
  context.particle = head;
  // Group kinds use dispatch slots 0 to 3; particle kinds are offset by 4 in the same tables.
  ParticleCreateOp create = createOps[KindIndex(context.record)];
  if (create == nullptr || KindIndex(context.record) > 3) {
    DiscardEmitter(group);
    return nullptr;
  }
  // The op fills the head through context.particle; owner is set again afterwards so the head
  // points at its group.
  create(*this, context);
  head->owner = group;
  head->flags |= kParticleHead;
  const ParticleEffectHeader* header = context.effect->header;
  for (const ParticleRecord* c = ChildOf(header, context.record); c != nullptr; c = SiblingOf(header, c)) {
    // Modifier children are not emitters; UpdateEffect applies them to the head through
    // ApplyModifiers.
    if (ClassOf(c) == kParticleClassModifier) continue;
    ParticleSpawnContext childContext{context.effect, group, c, nullptr, nullptr, nullptr, nullptr, nullptr};
    ParticleEmitter* child = CreateChildEmitter(childContext);
    // A failed child has already discarded itself; discarding the group takes the children built
    // so far and the head with it.
    if (child == nullptr) {
      DiscardEmitter(group);
      return nullptr;
    }
    child->parentGroup = group;
    child->childPrev = group->lastChild;
    if (group->lastChild != nullptr) group->lastChild->childNext = child;
    else group->firstChild = child;
    group->lastChild = child;
    ++group->childCount;
  }
  return group;
}

ParticleEmitter* ParticleEngine::CreateEmitter(ParticleSpawnContext& context) {
  ParticleEmitter* emitter = TakeEmitter();
  if (emitter == nullptr) return nullptr;
  InitEmitter(emitter, context.effect, context.record);
  // Assigns rather than ORs: a plain emitter starts stopped, and UpdateEffect finishes it once it
  // holds no particles.
  emitter->flags = kEmitterStopped;
  if (context.emitter != nullptr && (context.emitter->flags & kEmitterMirrored)) emitter->flags |= kEmitterMirrored;
  // Only the first particle-class child becomes the sub-emitter; it is linked before this emitter,
  // so it sits earlier in the effect's link list and is updated first.
  const ParticleRecord* sub = FirstParticleChild(context.effect->header, context.record);
  if (sub != nullptr) {
    ParticleSpawnContext subContext{context.effect, emitter, sub, nullptr, nullptr, nullptr, nullptr, nullptr};
    emitter->subEmitter = CreateChildEmitter(subContext);
    if (emitter->subEmitter == nullptr) {
      DiscardEmitter(emitter);
      return nullptr;
    }
  }
  LinkEmitter(context.effect, emitter);
  if (emitter->link == nullptr) {
    DiscardEmitter(emitter);
    return nullptr;
  }
  // Creation ends by emitting one particle; if that fails the emitter is stopped and empty and is
  // finished on the next update.
  context.emitter = emitter;
  EmitParticle(context);
  return emitter;
}

ParticleEmitter* ParticleEngine::CreateChildEmitter(ParticleSpawnContext& context) {
  ParticleEmitter* emitter = TakeEmitter();
  if (emitter == nullptr) return nullptr;
  InitEmitter(emitter, context.effect, context.record);
  if (context.emitter != nullptr && (context.emitter->flags & kEmitterMirrored)) emitter->flags |= kEmitterMirrored;
  const ParticleEffectHeader* header = context.effect->header;
  // A group record whose parent record is a group gets no sub-emitter; any other child record
  // takes its first particle child as one, recursively.
  const bool groupUnderGroup = ClassOf(context.record) == kParticleClassGroup &&
                               IsGroupRecord(header, context.record->parent);
  if (!groupUnderGroup) {
    const ParticleRecord* sub = FirstParticleChild(header, context.record);
    if (sub != nullptr) {
      ParticleSpawnContext subContext{context.effect, emitter, sub, nullptr, nullptr, nullptr, nullptr, nullptr};
      emitter->subEmitter = CreateChildEmitter(subContext);
      if (emitter->subEmitter == nullptr) {
        DiscardEmitter(emitter);
        return nullptr;
      }
    }
  }
  LinkEmitter(context.effect, emitter);
  if (emitter->link == nullptr) {
    DiscardEmitter(emitter);
    return nullptr;
  }
  return emitter;
}

void ParticleEngine::EmitParticle(ParticleSpawnContext& context) {
  ParticleEmitter* emitter = context.emitter;
  if (emitter == nullptr) return;
  Particle* particle = TakeParticle();
  if (particle == nullptr) return;
  context.particle = particle;
  // Particle kinds sit at 4 plus the low byte; an index past the table or an empty slot returns
  // the particle unused.
  const int32_t index = 4 + KindIndex(context.record);
  ParticleCreateOp create = index < kKindOps ? createOps[index] : nullptr;
  if (create == nullptr) {
    // The particle goes back with no list flags, yet context.particle still names it, which is why
    // callers compare counts to see whether a particle was born.
    particleRing_.Give(particle);
    return;
  }
  particle->owner = emitter;
  create(*this, context);
  particle->owner = emitter;
  // AppendParticle reads the age the op set and files the particle as pending or active.
  AppendParticle(emitter, particle);
}

void ParticleEngine::EmitFromParticle(ParticleEmitter* emitter, Particle* dying) {
  ParticleEmitter* sub = emitter->subEmitter;
  if (sub == nullptr) return;
  const Vec4 zero{0, 0, 0, 1};
  // The dying particle's position and velocity become the third and fourth context vectors; the
  // other two name a local origin.
  ParticleSpawnContext context{emitter->effect, sub, sub->record, nullptr, &zero, &zero, &dying->position, &dying->velocity};
  // The sub-emitter takes on the parent's attached flag each time, replacing its own.
  sub->flags = (sub->flags & ~kEmitterAttached) | (emitter->flags & kEmitterAttached);
  const int16_t before = static_cast<int16_t>(sub->pendingCount + sub->activeCount);
  EmitParticle(context);
  // No new particle means nothing to inherit.
  if (static_cast<int16_t>(sub->pendingCount + sub->activeCount) == before) return;
  Particle* born = context.particle;
  const uint16_t kind = emitter->record->kind;
  // Appearance is inherited only when both records share one kind from billboard through oriented
  // quad.
  if (kind != sub->record->kind || kind < kParticleBillboard || kind > kParticleOrientedQuad) return;
  const uint32_t a = emitter->record->flags;
  const uint32_t b = sub->record->flags;
  // With random spin on both records the new particle copies the dying one's spin direction.
  if (kind == kParticleRotatingBillboard && (a & kRecordRandomSpin) && (b & kRecordRandomSpin)) {
    born->flags = (born->flags & ~kParticleSpinReversed) | (dying->flags & kParticleSpinReversed);
  }
  // When both records flip U at random and the particles' flip flags differ, swapping left and
  // right u and toggling the flag makes them match: a flipped parent and unflipped child leave the
  // child flipped.
  if ((a & kRecordRandomFlipU) && (b & kRecordRandomFlipU) &&
      ((born->flags ^ dying->flags) & kParticleFlippedU)) {
    const float left = born->uv[0];
    born->uv[0] = born->uv[2];
    born->uv[2] = left;
    born->flags ^= kParticleFlippedU;
  }
  // The same for V, using the top and bottom coordinates.
  if ((a & kRecordRandomFlipV) && (b & kRecordRandomFlipV) &&
      ((born->flags ^ dying->flags) & kParticleFlippedV)) {
    const float top = born->uv[1];
    born->uv[1] = born->uv[3];
    born->uv[3] = top;
    born->flags ^= kParticleFlippedV;
  }
}

void ParticleEngine::StopEmission(ParticleEffect* effect) {
  if (effect == nullptr) return;
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr; l = l->next) {
    ParticleEmitter* e = l->emitter;
    // Groups are marked finished once and stop all their children; other emitters are finished
    // only when flagged endless, and the rest are left as they are.
    if (ClassOf(e->record) == kParticleClassGroup) {
      if (e->flags & kEmitterFinished) continue;
      e->flags |= kEmitterFinished;
      for (ParticleEmitter* c = e->firstChild; c != nullptr; c = c->childNext) c->flags |= kEmitterStopped;
    } else if (e->flags & kEmitterEndless) {
      e->flags |= kEmitterFinished;
    }
  }
}

void ParticleEngine::ApplyModifiers(ParticleEffect* effect, const ParticleRecord* record, Particle* particle,
                                    bool* missing) {
  const ParticleEffectHeader* header = effect->header;
  // Walks the record's modifier children in order; the first kind with no op sets *missing and
  // skips the rest, and the caller then stops updating.
  for (const ParticleRecord* m = ChildOf(header, record); m != nullptr; m = SiblingOf(header, m)) {
    if (ClassOf(m) != kParticleClassModifier) continue;
    const int32_t index = KindIndex(m);
    ParticleModifierOp op = index < kModifierOps ? modifierOps[index] : nullptr;
    if (op == nullptr) {
      *missing = true;
      return;
    }
    op(*this, effect, m, particle);
  }
}

void ParticleEngine::UpdateEffect(ParticleEffect* effect) {
  // State counts linked emitters: 0 or below means nothing to update, including -1 effects waiting
  // for Sweep.
  if (effect == nullptr || effect->state <= 0) return;
  bool missing = false;
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr && !missing; l = l->next) {
    ParticleEmitter* e = l->emitter;
    // A stopped emitter with no particles left is finished and stops its sub-emitter, so the chain
    // winds down behind it.
    if ((e->flags & kEmitterStopped) && e->pendingCount + e->activeCount <= 0) {
      if (e->subEmitter != nullptr) e->subEmitter->flags |= kEmitterStopped;
      e->flags |= kEmitterFinished;
      continue;
    }
    const uint16_t cls = ClassOf(e->record);
    if (cls == kParticleClassGroup && e->head != nullptr) {
      ParticleUpdateOp update = updateOps[KindIndex(e->record)];
      // A missing op ends the walk over emitters for this update, though finished emitters are
      // still freed below.
      if (update == nullptr || KindIndex(e->record) > 3) break;
      // A nonzero return ends the group: it is finished and its children stopped; otherwise its
      // modifiers act on the head.
      if (update(*this, e) != 0) {
        e->flags |= kEmitterFinished;
        for (ParticleEmitter* c = e->firstChild; c != nullptr; c = c->childNext) c->flags |= kEmitterStopped;
      } else {
        ApplyModifiers(effect, e->record, e->head, &missing);
      }
    } else if (cls == kParticleClassParticle) {
      // Ages each pending particle by frameStep: age -0.05 with step 0.1 passes 0 and moves across
      // keeping -0.05, while -0.2 stays pending at -0.1.
      for (Particle* p = e->pendingFirst; p != nullptr && e->pendingCount != 0;) {
        Particle* next = p->next;
        const float before = p->age;
        p->age += frameStep;
        if (p->age > 0.0f) {
          // Moves from the pending list to the end of the active list with its old age: the
          // kind's update below advances it in this same update.
          if (p->prev != nullptr) p->prev->next = p->next;
          else e->pendingFirst = p->next;
          if (p->next != nullptr) p->next->prev = p->prev;
          else e->pendingLast = p->prev;
          --e->pendingCount;
          p->age = before;
          p->flags &= ~kParticlePending;
          p->next = nullptr;
          p->prev = e->activeLast;
          if (e->activeLast != nullptr) e->activeLast->next = p;
          else e->activeFirst = p;
          e->activeLast = p;
          p->flags |= kParticleActive;
          ++e->activeCount;
        }
        p = next;
      }
      const int32_t index = 4 + KindIndex(e->record);
      ParticleUpdateOp update = index < kKindOps ? updateOps[index] : nullptr;
      if (update == nullptr) break;
      // A nonzero return frees the pending particles at once and finishes the emitter; its active
      // ones go when its record is released below.
      if (update(*this, e) != 0) {
        for (Particle* p = e->pendingFirst; p != nullptr;) {
          Particle* next = p->next;
          FreeParticle(p);
          p = next;
        }
        if (e->subEmitter != nullptr) e->subEmitter->flags |= kEmitterStopped;
        e->flags |= kEmitterFinished;
      } else {
        // Each active particle gets the record's modifiers in list order, stopping at the first
        // missing op.
        for (Particle* p = e->activeFirst; p != nullptr && !missing; p = p->next) {
          ApplyModifiers(effect, e->record, p, &missing);
        }
      }
    }
  }
  // Finished emitters are freed only after the walk, so no link is removed while the loop above
  // stands on it; next is saved before each free.
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr;) {
    ParticleEmitterLink* next = l->next;
    if (l->emitter->flags & kEmitterFinished) FreeEmitter(l, effect);
    l = next;
  }
  // An effect whose last emitter was just freed goes to -1 and is left for Sweep to return.
  if (effect->state == 0) effect->state = -1;
}

void ParticleEngine::FreeEffect(ParticleEffect* effect) {
  if (effect == nullptr) return;
  // Frees every emitter whatever its flags, then leaves the effect list; the effect must not be
  // used afterwards.
  for (ParticleEmitterLink* l = effect->firstLink; l != nullptr;) {
    ParticleEmitterLink* next = l->next;
    FreeEmitter(l, effect);
    l = next;
  }
  UnlinkEffect(effect);
  effectRing_.Give(effect);
}

void ParticleEngine::Sweep() {
  // Returns every effect marked -1, by a failed spawn or an emptied update; next is read first
  // because FreeEffect unlinks the effect.
  for (ParticleEffect* e = firstEffect_; e != nullptr;) {
    ParticleEffect* next = e->next;
    if (e->state < 0) FreeEffect(e);
    e = next;
  }
}

Vec4 ParticleNormalize(const Vec4& v) {
  const float length = SqrtF(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero or NaN length fails this test and the vector comes back unchanged, so nothing is
  // divided by zero; w is kept.
  if (!(length > 0.0f)) return Vec4{v.x, v.y, v.z, v.w};
  return Vec4{v.x / length, v.y / length, v.z / length, v.w};
}

Vec4 ParticleCross(const Vec4& a, const Vec4& b) {
  // Cross product of the xyz parts; w is 0 since the result is a direction.
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Vec4 ParticleTurn(const Vec4& v, const Mat44& m) {
  // Multiplies xyz as a row vector by the upper 3x3 of m, ignoring translation, so (1, 0, 0)
  // becomes m's first row; w is copied.
  return Vec4{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
              v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], v.w};
}
