#include "platform/Direct3D.h"

namespace platform {

namespace {

Direct3D* g_provider = nullptr;  // installed by tests; owned by them

// The provider used when none is installed. Returns null until a device implementation is built
// in; the OpenGL device plugs in here.
Direct3D* CreateDefaultDirect3D() { return nullptr; }

}  // namespace

Direct3D* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != kD3dSdkVersion) return nullptr;
  if (g_provider != nullptr) return g_provider;
  return CreateDefaultDirect3D();
}

void SetDirect3DProvider(Direct3D* provider) { g_provider = provider; }

void ReleaseDirect3D(Direct3D* d3d) {
  if (d3d != g_provider) delete d3d;
}

}  // namespace platform
