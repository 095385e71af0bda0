/*
 * Builds each frame the four corners of a stage collision box and collects the hits the collision
 * passes report against it. Each volume reaches its StageColiBoxData through the box's user data,
 * which supplies the anchor node and the hit radius. Update must run before the passes, because it
 * clears the previous frame's hit before it places the quad. OnHit then keeps the nearest box that
 * lies within the radius.
 */
#include "battle/stage/StageColiVolume.h"

#include "battle/chara/CollisionBox.h"
#include "battle/stage/StageObject.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"

// The box's user data is read as StageColiBoxData. A null box gives null, so Data() is null
// whenever box is unset.
StageColiBoxData* StageColiDataOf(const CollisionBox* box) {
  return box != nullptr ? static_cast<StageColiBoxData*>(box->GetUserData()) : nullptr;
}

StageColiVolume::StageColiVolume() {
  offset = Vec4{0, 0, 0, 0};
  for (Vec4& p : points) p = Vec4{0, 0, 0, 0};
  unused = Vec4{0, 0, 0, 0};
  hitDirection = Vec4{0, 0, 0, 0};
}

StageColiBoxData* StageColiVolume::Data() const { return StageColiDataOf(box); }

void StageColiVolume::ClearHit() {
  hitFlag = 0;
  hitDirection = Vec4{0, 0, 0, 0};
  hitPlayer = -1;
  hitType = -1;
  hitDistance = 0;
}

// Data() is null when box is null, so box is always set past the early return. Only the
// translation row of the node or base matrix is used, so the quad moves with its anchor but never
// turns with it.
void StageColiVolume::Update(const Mat44& baseMatrix) {
  ClearHit();
  StageColiBoxData* data = Data();
  if (data == nullptr) return;
  Vec4 anchor{0, 0, 0, 0};
  ModelInstance* model = object != nullptr ? object->GetModel() : nullptr;
  if (data->node >= 0 && model != nullptr && data->node < model->Model().skeleton.NodeCount()) {
    Mat44 world;
    model->GetNodeWorldMatrix(data->node, world);
    anchor = Vec4{world.m[3][0], world.m[3][1], world.m[3][2], 0};
  } else if (data->node == kColiNodeStage) {
    anchor = Vec4{baseMatrix.m[3][0], baseMatrix.m[3][1], baseMatrix.m[3][2], 0};
  }
  // For example, anchor (10,0,5), offset (0,1,0) and points[0] (-1,0,-1) give the corner (9,1,4).
  const Vec4 base{anchor.x + offset.x, anchor.y + offset.y, anchor.z + offset.z, 1};
  Vec4 corners[4];
  for (int32_t i = 0; i < 4; ++i) {
    corners[i] = Vec4{base.x + points[i].x, base.y + points[i].y, base.z + points[i].z, 1};
  }
  box->SetShape(corners);
}

void StageColiVolume::OnHit(const CollisionBox* other, int32_t player, int32_t type) {
  StageColiBoxData* data = Data();
  if (other == nullptr || data == nullptr) return;
  const Vec4& a = box->GetCentre();
  const Vec4& b = other->GetCentre();
  const Vec4 delta{b.x - a.x, b.y - a.y, b.z - a.z, 0};
  const float d = Vec3Length(delta);
  // A radius of 0 skips this test. With a radius of 2, a box whose centre lies 3 away is ignored
  // and sets no flag.
  if (data->radius > 0 && d > data->radius) return;
  // A hitType of -1 means there is no hit yet this frame. A nearer box replaces the recorded one,
  // but every box in range sets the flag and suspends the volume.
  if (hitType == -1 || d < hitDistance) {
    Vec4Normalize(hitDirection, delta);
    hitPlayer = player;
    hitType = type;
    hitDistance = d;
  }
  hitFlag = 1;
  box->SetSuspended(1);
}
