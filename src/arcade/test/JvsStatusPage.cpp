/*
 * Lists JVS nodes 1 to kMaxNodes as JvsManager reports them, stopping at the first node with no
 * record. Each node gets a heading, its identification wrapped into 48-character lines, a feature
 * line when it has both switch and coin inputs, and a blank line after it.
 */
#include "arcade/test/JvsStatusPage.h"

#include <cstring>

#include "arcade/input/CabinetInput.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/test/TestScreen.h"

namespace {

constexpr int32_t kLeftX = -304;
constexpr int32_t kFirstLineY = 80;
constexpr int32_t kLinePitch = 16;

}  // namespace

int32_t JvsStatusPage::Update() {
  TestScreen& screen = Screen();
  int32_t y = kFirstLineY;
  for (int32_t node = 1; node <= kMaxNodes; ++node) {
    const JvsNodeInfo* info = JvsManager::GetNodeRecord(node);
    if (info == nullptr) break;
    TestText(screen, kTextFromCentreX, kLeftX, y, kTestWhite, "Node %d:", node);
    y += kLinePitch;
    // strnlen is bounded by the array, so an identification filling it without a terminator still
    // stops; e.g. 100 characters print as lines of 48, 48 and 4.
    const size_t length = strnlen(info->identification, sizeof info->identification);
    for (size_t start = 0; start < length; start += kCharsPerLine) {
      // Zero-filled so each chunk ends in a terminator after the copy.
      char line[kCharsPerLine + 1] = {};
      std::memcpy(line, info->identification + start,
                  length - start < kCharsPerLine ? length - start : kCharsPerLine);
      screen.Text(kTextFromCentreX, kLeftX, y, line, kTestWhite);
      y += kLinePitch;
    }
    if (info->HasFeature(kJvsFeatureSwitchInput) && info->HasFeature(kJvsFeatureCoinInput)) {
      const JvsFeature& switches = info->features[kJvsFeatureSwitchInput];
      TestText(screen, kTextFromCentreX, kLeftX, y, kTestWhite, "Player:%d Sw:%d Coin:%d",
               switches.parameter1, switches.parameter2,
               info->features[kJvsFeatureCoinInput].parameter1);
      y += kLinePitch;
    }
    y += kLinePitch;
  }
  DrawTitle("JVS STATUS");
  DrawBottomLine(12, "EXIT: 1P BUTTON1 (SERVICE)");
  return CabinetInput::Instance().TestKeySelect() != 0 ? kTestMainMenu : 0;
}
