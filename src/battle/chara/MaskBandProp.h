#pragma once
// The mask whose two cloth bands hang behind it: they follow the mask while it flies and trail
// and settle while it lies.
#include "battle/chara/MaskBand.h"
#include "battle/chara/OptionProp.h"

class MaskBandProp : public OptionProp {
 public:
  MaskBandProp(const OptionPropEntry& entry, ModelInstance* mainModel, MaskBand* band)
      : OptionProp(entry, mainModel), band_(band) {}
  ~MaskBandProp() override;
  void Fly(float dt) override;
  const MaskBand* GetBand() const { return band_; }

 protected:
  void FollowHead(const Mat44& head) override;
  void OnFlightFrame(float dt) override;

 private:
  MaskBand* band_;
};

OptionProp* CreateMaskBandProp(const OptionPropEntry& entry, ModelInstance* mainModel);
