// Reads arbitrary bytes as a character's command block and plays a stream of input words into an
// interpreter that uses it: every frame selects a move from the lists named by the data (base
// list and fifteen slots), asks for every request, and ends the chosen moves, so every index the
// data holds is followed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/chara/CommandInterpreter.h"

namespace {

class FuzzEnvironment : public CommandEnvironment {
 public:
  bool FillMoveContext(int32_t, MoveContext* context) override {
    *context = MoveContext();
    context->distance = static_cast<float>(frame % 7) * 0.5f;
    context->superCombo = frame % 1001;
    context->revenge = frame % 401;
    return true;
  }
  int32_t GetOption(int32_t, int32_t k) override { return (frame + k) % 3; }
  int32_t IsFighting() override { return frame & 1; }
  int32_t IsCategory400Missing(int32_t) override { return frame & 2; }
  int32_t GetGuardKind(int32_t) override { return frame % 4; }
  int32_t IsCrouching(int32_t) override { return frame & 4; }
  int32_t IsRecoveryShort(int32_t) override { return 0; }
  int32_t GetModeSetting(int32_t) override { return -1; }
  int32_t frame = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 64 || size > (1u << 18)) return 0;
  const std::vector<uint8_t> inputs(data, data + 64);
  const std::vector<uint8_t> block(data + 64, data + size);
  FuzzEnvironment environment;
  CommandInterpreter interpreter;
  interpreter.SetEnvironment(&environment);
  interpreter.SetCommandData(CommandData(block.data(), static_cast<uint32_t>(block.size())));
  interpreter.SetSideToFace(inputs[0] & 1);
  interpreter.SetBaseList(inputs[1]);
  for (int32_t s = 1; s < 16; ++s) interpreter.AddSlot(inputs[s + 1], s);
  for (int32_t frame = 0; frame < 300; ++frame) {
    environment.frame = frame;
    interpreter.SetFrameStep(0x8000 + inputs[frame % 64] * 0x200);
    interpreter.PushInput(inputs[frame % 64] | (inputs[(frame * 7) % 64] << 8));
    interpreter.UpdateCharges();
    MoveChoice choice;
    if (interpreter.SelectMove(&choice, 0xffff)) interpreter.EndMove(choice.move);
    interpreter.SelectRequest(0x3fff);
    if ((frame & 31) == 0) interpreter.SetBaseList(inputs[frame % 64] & 3);
  }
  return 0;
}
