/*
 * An option prop that owns a MaskBand built from the entry's model and deletes it on destruction.
 * It steps the band from the prop's world matrix while lying and on each flight frame.
 */
#include "battle/chara/MaskBandProp.h"

#include <new>

#include "graphics/model/ModelInstance.h"

MaskBandProp::~MaskBandProp() { delete band_; }

void MaskBandProp::FollowHead(const Mat44& head) { band_->FollowHead(head); }

// The bands trail the mask's matrix of this flight frame.
void MaskBandProp::OnFlightFrame(float dt) { band_->Step(world_, dt); }

void MaskBandProp::Fly(float dt) {
  const int32_t node = PlacedNode();
  if (node < 0) return;
  if (state_ == kPropFlying) {
    FlightFrame(node, dt);
  } else if (state_ == kPropLying) {
    Mat44 m;
    LyingMatrix(m);
    band_->Step(world_, dt);
    entry_.model->SetNodeWorldMatrix(node, m);
  }
}

OptionProp* CreateMaskBandProp(const OptionPropEntry& entry, ModelInstance* mainModel) {
  MaskBand* band = new (std::nothrow) MaskBand();
  if (band == nullptr) return nullptr;
  band->Build(entry.model);
  OptionProp* prop = new (std::nothrow) MaskBandProp(entry, mainModel, band);
  // If either allocation fails, nothing is left allocated and null is returned.
  if (prop == nullptr) delete band;
  return prop;
}
