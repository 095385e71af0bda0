#pragma once
// The root interface of everything that takes part in a fight: identity, position, world matrix
// and body points. Every operation has a neutral default, so an object answers only what it has.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

// Shared neutral values the defaults point at.
const Vec4* ZeroVector();
const Mat44* IdentityMatrix();

class BattleEntity {
 public:
  virtual ~BattleEntity() = default;

  virtual int32_t GetKind() { return -1; }  // 0 character, 1 effect object
  virtual int32_t GetPlayerIndex() { return -1; }
  virtual int32_t GetCharacterId() { return -1; }
  virtual int32_t GetFacing() { return -1; }
  virtual const Vec4* GetPosition() { return ZeroVector(); }
  virtual const Vec4* GetPreviousPosition() { return ZeroVector(); }
  virtual const Mat44* GetWorldMatrix() { return IdentityMatrix(); }
  virtual const Mat44* GetPreviousWorldMatrix() { return IdentityMatrix(); }
  virtual const Vec4* GetPointPosition(int32_t) { return ZeroVector(); }
  virtual const Vec4* GetPreviousPointPosition(int32_t) { return ZeroVector(); }
  virtual const Mat44* GetPointMatrix(int32_t) { return IdentityMatrix(); }
  virtual const Mat44* GetPreviousPointMatrix(int32_t) { return IdentityMatrix(); }
  virtual int32_t GetMirroredPartIndex(int32_t part) { return part; }
  virtual int32_t IsMirrored() { return 0; }

  // The left/right partner of a part while the entity faces the other way.
  int32_t GetSidedPartIndex(int32_t part) { return IsMirrored() ? GetMirroredPartIndex(part) : part; }
};
