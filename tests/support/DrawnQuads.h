#pragma once
// Where the 2D quads a recording device was asked to draw land on the display's picture. Each
// DrawPrimitiveUP of a fan of four vertices (Draw2D's rectangles) or of a strip of quads joined
// by two repeated vertices (the sprite batches) gives one quad per rectangle: the box of its
// vertices' positions as the draw gave them, and that box carried through the vertex constants
// c0-c3 set last before the draw (the 2D projection: clip x, y, z and w are those rows' dot
// products with (x, y, z, 1)) onto a picture of the display's size, x to the right and y down.
// A draw whose positions were placed for one screen but projected through another lands
// somewhere else on the picture than its given box says. Every 2D vertex format begins with its
// position (three floats).
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/video/RecordingDevice.h"
#include "platform/video/RenderStates.h"
#include "tests/support/SpriteInk.h"

struct DrawnQuad {
  ScreenBox given;          // the vertices' positions as the draw gave them
  float rows[4][4] = {};    // c0-c3 at the draw (a 2D projection leaves z out of x, y and w)

  // The quad's box on a picture of the size.
  ScreenBox OnPicture(float width, float height) const {
    ScreenBox box;
    for (const float x : {given.left, given.right}) {
      for (const float y : {given.top, given.bottom}) {
        float clip[4];
        for (int r = 0; r < 4; ++r) clip[r] = rows[r][0] * x + rows[r][1] * y + rows[r][3];
        if (clip[3] == 0.0f) continue;
        box.Add((clip[0] / clip[3] + 1.0f) * 0.5f * width, (1.0f - clip[1] / clip[3]) * 0.5f * height);
      }
    }
    return box;
  }
};

// The quads of the recorded calls, in the order they were drawn.
inline std::vector<DrawnQuad> DrawnQuads(const std::vector<platform::DeviceCall>& calls) {
  std::vector<DrawnQuad> quads;
  float rows[4][4] = {};
  for (const platform::DeviceCall& call : calls) {
    if (call.name == "SetVertexShaderConstantF" && call.args.size() == 2 && call.args[0] == 0 &&
        call.args[1] >= 4 && call.data.size() >= sizeof rows) {
      std::memcpy(rows, call.data.data(), sizeof rows);
      continue;
    }
    if (call.name != "DrawPrimitiveUP" || call.args.size() != 3) continue;
    const uint32_t type = call.args[0], stride = call.args[2];
    if ((type != platform::kPrimTriangleFan && type != platform::kPrimTriangleStrip) || stride < 12) continue;
    const size_t vertices = call.data.size() / stride;
    // A fan is one quad; a strip of n quads has 6n - 2 vertices, quad k beginning at 6k.
    for (size_t first = 0; first + 4 <= vertices; first += 6) {
      DrawnQuad quad;
      for (size_t v = first; v < first + 4; ++v) {
        float position[2];
        std::memcpy(position, call.data.data() + v * stride, sizeof position);
        quad.given.Add(position[0], position[1]);
      }
      std::memcpy(quad.rows, rows, sizeof rows);
      quads.push_back(quad);
      if (type == platform::kPrimTriangleFan) break;
    }
  }
  return quads;
}

// The union of the quads' boxes on a picture of the size.
inline ScreenBox DrawnOnPicture(const std::vector<DrawnQuad>& quads, float width, float height) {
  ScreenBox box;
  for (const DrawnQuad& quad : quads) box.Add(quad.OnPicture(width, height));
  return box;
}
