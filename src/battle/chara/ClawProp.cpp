/*
 * Shows the claw's flying or lying node as it flies off the hand and comes to rest. It chooses
 * between them each frame from the prop's state and request.
 */
#include "battle/chara/ClawProp.h"

#include <new>

#include "graphics/model/ModelInstance.h"

ClawProp::ClawProp(const OptionPropEntry& entry, ModelInstance* mainModel)
    : OptionProp(entry, mainModel),
      flyingNode_(entry.model != nullptr ? entry.model->FindNode("GIM4") : -1),
      lyingNode_(entry.model != nullptr ? entry.model->FindNode("GIM6") : -1) {}

void ClawProp::ShowShape(bool flying) {
  entry_.model->SetNodeVisible(flyingNode_, flying);
  entry_.model->SetNodeVisible(lyingNode_, !flying);
}

void ClawProp::Fly(float dt) {
  const int32_t node = PlacedNode();
  if (node < 0) return;
  if (state_ == kPropFlying) {
    // The flying shape is shown on every frame of a knock-away request. Once FlightFrame reports
    // true, the lying shape takes over.
    if (request_ == kPropRequestKnockAway) ShowShape(true);
    if (FlightFrame(node, dt)) ShowShape(false);
  } else if (state_ == kPropLying) {
    Mat44 m;
    LyingMatrix(m);
    entry_.model->SetNodeWorldMatrix(node, m);
  }
}

OptionProp* CreateClawProp(const OptionPropEntry& entry, ModelInstance* mainModel) {
  return new (std::nothrow) ClawProp(entry, mainModel);
}
