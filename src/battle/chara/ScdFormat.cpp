/*
 * Checks a block once: the header fields, then that the chain table and every non-empty record
 * array of every chain lie within the given size. Sums are done in 64 bits so that a large offset
 * cannot wrap around. Any failure clears the view, so IsBound and ChainCount report an empty
 * block. The record accessors then compute addresses from chain-relative offsets without further
 * checks, while each name lookup checks its table entry and its terminator itself.
 */
#include "battle/chara/ScdFormat.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  // Copied byte-wise because table entries may be unaligned; the value is read in host byte order.
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

Result ScdBlock::Bind(const void* block, uint32_t size) {
  header_ = nullptr;
  size_ = 0;
  if (block == nullptr) return kErrInvalid;
  // Rejected before any header field is read.
  if (size < sizeof(ScdHeader)) return kErrBadData;
  const auto* header = static_cast<const ScdHeader*>(block);
  if (std::memcmp(header->magic, "#BSR", 4) != 0 || header->marker != kScdMarker ||
      header->headerSize != kScdHeaderSize || header->major != kScdMajor || header->minor != kScdMinor) {
    return kErrBadData;
  }
  // Set before the table checks, because Fits, ChainOffset and CheckChain read through header_ and
  // size_.
  header_ = header;
  size_ = size;
  Result result = kOk;
  // For example, three chains need 12 bytes of table from its offset.
  if (!Fits(header->chainTableOffset, uint64_t{4} * header->chainCount)) result = kErrBadData;
  // Stops at the first chain that fails its check.
  for (uint32_t i = 0; result == kOk && i < header->chainCount; ++i) result = CheckChain(ChainOffset(i));
  if (result != kOk) {
    header_ = nullptr;
    size_ = 0;
  }
  return result;
}

Result ScdBlock::CheckChain(uint32_t chainOffset) const {
  if (!Fits(chainOffset, sizeof(ScdChainRecord))) return kErrBadData;
  const auto* chain = reinterpret_cast<const ScdChainRecord*>(Bytes() + chainOffset);
  const struct {
    uint32_t count;
    uint32_t offset;
    uint32_t recordSize;
  } arrays[4] = {{chain->pinnedCount, chain->pinnedOffset, sizeof(ScdPinnedRecord)},
                 {chain->particleCount, chain->particleOffset, sizeof(ScdParticleRecord)},
                 {chain->constraintCount, chain->constraintOffset, sizeof(ScdConstraintRecord)},
                 {chain->colliderCount, chain->colliderOffset, sizeof(ScdColliderRecord)}};
  for (const auto& array : arrays) {
    // Empty arrays are skipped, so their offsets are never checked or used.
    if (array.count == 0) continue;
    // For example, a chain at 100 with particles at +48 and a count of 2 needs bytes 148 to 220,
    // so size must be at least 220.
    if (!Fits(uint64_t{chainOffset} + array.offset, uint64_t{array.count} * array.recordSize)) return kErrBadData;
  }
  return kOk;
}

uint32_t ScdBlock::ChainOffset(uint32_t i) const {
  // Widened to 64 bits so that 4 x i cannot wrap in 32 bits.
  return ReadU32(Bytes() + header_->chainTableOffset + 4 * uint64_t{i});
}

const ScdChainRecord* ScdBlock::Chain(uint32_t i) const {
  if (header_ == nullptr || i >= header_->chainCount) return nullptr;
  return reinterpret_cast<const ScdChainRecord*>(Bytes() + ChainOffset(i));
}

namespace {

const uint8_t* RecordArray(const ScdChainRecord* chain, uint32_t offset) {
  return reinterpret_cast<const uint8_t*>(chain) + offset;
}

}  // namespace

const ScdPinnedRecord* ScdBlock::Pinned(const ScdChainRecord* chain, uint32_t i) const {
  if (chain == nullptr || i >= chain->pinnedCount) return nullptr;
  return reinterpret_cast<const ScdPinnedRecord*>(RecordArray(chain, chain->pinnedOffset) + i * sizeof(ScdPinnedRecord));
}

const ScdParticleRecord* ScdBlock::Particle(const ScdChainRecord* chain, uint32_t i) const {
  if (chain == nullptr || i >= chain->particleCount) return nullptr;
  return reinterpret_cast<const ScdParticleRecord*>(RecordArray(chain, chain->particleOffset) +
                                                    i * sizeof(ScdParticleRecord));
}

const ScdConstraintRecord* ScdBlock::Constraint(const ScdChainRecord* chain, uint32_t i) const {
  if (chain == nullptr || i >= chain->constraintCount) return nullptr;
  return reinterpret_cast<const ScdConstraintRecord*>(RecordArray(chain, chain->constraintOffset) +
                                                      i * sizeof(ScdConstraintRecord));
}

const ScdColliderRecord* ScdBlock::Collider(const ScdChainRecord* chain, uint32_t i) const {
  if (chain == nullptr || i >= chain->colliderCount) return nullptr;
  return reinterpret_cast<const ScdColliderRecord*>(RecordArray(chain, chain->colliderOffset) +
                                                    i * sizeof(ScdColliderRecord));
}

const char* ScdBlock::NameAt(uint32_t table, uint32_t index) const {
  if (header_ == nullptr) return nullptr;
  // The entry's position is computed in 64 bits so that a large index cannot wrap back into the
  // block.
  const uint64_t entry = uint64_t{table} + uint64_t{4} * index;
  if (!Fits(entry, 4)) return nullptr;
  const uint32_t offset = ReadU32(Bytes() + entry);
  if (offset >= size_) return nullptr;
  const char* name = reinterpret_cast<const char*>(Bytes() + offset);
  // The terminator must be found before the block's end; a string that runs off the end gives
  // null.
  if (std::memchr(name, 0, size_ - offset) == nullptr) return nullptr;
  return name;
}
