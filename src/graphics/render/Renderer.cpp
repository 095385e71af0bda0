/*
 * A function-local static gives one Renderer, built on the first call.
 */
#include "graphics/render/Renderer.h"

Renderer& Renderer::Instance() {
  static Renderer renderer;
  return renderer;
}
