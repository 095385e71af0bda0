#pragma once
// The two cloth bands that hang behind the mask of the first costume: seven nodes on the left
// band and six on the right, each a point with a velocity joined to the next by a link that may
// shorten but not stretch. Their roots follow the mask; the rest fall under gravity and drag, stay
// above the floor, and turn their nodes to point along the band.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

class ModelInstance;

constexpr int32_t kMaskBandNodeCount = 13;
constexpr int32_t kMaskBandLinkCount = 11;
constexpr int32_t kMaskBandLeftRoot = 0;
constexpr int32_t kMaskBandLeftEnd = 6;
constexpr int32_t kMaskBandRightRoot = 7;
constexpr int32_t kMaskBandRightEnd = 12;

struct MaskBandNode {
  char name[32];
  int32_t node;  // -1 when the mask model lacks it
  Vec4 position;
  Vec4 velocity;
  Vec4 force;
  Mat44 reference;  // the node's world matrix when the band was built
};

struct MaskBandLink {
  int32_t a;
  int32_t b;
  float rest;
};

class MaskBand {
 public:
  // Finds the band nodes in the mask's model and keeps their matrices as the reference pose.
  void Build(ModelInstance* model);
  // Every node placed as the reference pose turned and moved with the head matrix H.
  void FollowHead(const Mat44& head);
  // One simulation step of dt seconds under the head matrix H.
  void Step(const Mat44& head, float dt);

  const MaskBandNode& Node(int32_t i) const { return nodes_[i]; }
  MaskBandNode& Node(int32_t i) { return nodes_[i]; }
  const MaskBandLink& Link(int32_t i) const { return links_[i]; }
  // The links' length limit, once.
  void LimitLengths();

 private:
  void HeadRotation(const Mat44& head, Mat44& out) const;
  void Follow(int32_t i, const Mat44& head, const Mat44& rotation);
  void WriteBack(int32_t i);

  MaskBandNode nodes_[kMaskBandNodeCount] = {};
  MaskBandLink links_[kMaskBandLinkCount] = {};
  ModelInstance* model_ = nullptr;
  Mat44 referenceHead_;
  Vec4 referenceHeadPosition_ = {0, 0, 0, 1};
};
