#pragma once
// The interface of every entry of the resource-module registry. A module decides for itself which
// requests concern it; one that does not handle a kind answers it ready.
#include <cstdint>

#include "battle/ResourceRequest.h"

class ResourceModule {
 public:
  virtual ~ResourceModule() = default;
  virtual int32_t Initialize() = 0;  // 0, or a negative error
  virtual void Shutdown() = 0;
  virtual void Request(const ResourceRequest& request, uint32_t flags) = 0;
  virtual void Release(const ResourceRequest& request) = 0;
  virtual void ReleaseAll() = 0;
  // 1 ready, 0 not yet, or a negative result code for a request that failed.
  virtual int32_t IsReady(const ResourceRequest& request) = 0;
};

// The first entry of the registry: holds nothing and is always ready.
class NullResourceModule : public ResourceModule {
 public:
  static NullResourceModule* Instance();
  int32_t Initialize() override { return 0; }
  void Shutdown() override {}
  void Request(const ResourceRequest&, uint32_t) override {}
  void Release(const ResourceRequest&) override {}
  void ReleaseAll() override {}
  int32_t IsReady(const ResourceRequest&) override { return 1; }
};
