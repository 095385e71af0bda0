#include "platform/video/Direct3D.h"

#include "platform/video/GlDirect3D.h"

namespace platform {

namespace {

Direct3D* installedProvider = nullptr;  // a test's provider, or null for the GL one
GlDirect3D* glProvider = nullptr;
uint32_t glProviderUsers = 0;

}  // namespace

Direct3D* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != kD3dSdkVersion) return nullptr;
  if (installedProvider != nullptr) return installedProvider;
  if (glProvider == nullptr) {
    auto* provider = new GlDirect3D;
    if (provider == nullptr) return nullptr;
    if (!provider->Start()) {
      delete provider;
      return nullptr;
    }
    glProvider = provider;
  }
  ++glProviderUsers;
  return glProvider;
}

void SetDirect3DProvider(Direct3D* provider) { installedProvider = provider; }

// The GL provider goes when its last user releases it; an installed provider belongs to the
// test that installed it.
void ReleaseDirect3D(Direct3D* d3d) {
  if (d3d == nullptr || d3d != glProvider) return;
  if (--glProviderUsers > 0) return;
  delete glProvider;
  glProvider = nullptr;
}

}  // namespace platform
