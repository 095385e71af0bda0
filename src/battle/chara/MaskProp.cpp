/*
 * Places the mask's head node each frame: on the flight arc while flying, then in its resting pose
 * at the landing point while lying.
 */
#include "battle/chara/MaskProp.h"

#include <new>

#include "graphics/model/ModelInstance.h"

void MaskProp::Fly(float dt) {
  const int32_t node = PlacedNode();
  if (node < 0) return;
  if (state_ == kPropFlying) {
    FlightFrame(node, dt);
  } else if (state_ == kPropLying) {
    Mat44 m;
    LyingMatrix(m);
    entry_.model->SetNodeWorldMatrix(node, m);
  }
}

OptionProp* CreateMaskProp(const OptionPropEntry& entry, ModelInstance* mainModel) {
  return new (std::nothrow) MaskProp(entry, mainModel);
}
