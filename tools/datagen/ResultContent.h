#pragma once
// The result screens' sample content: the congratulation layout
// "Game\Congratulation\congratulation.ems" (the wide picture "cong", the 640 x 480 picture
// "cong4-3" in the middle of the wide screen, and the reward nodes "reward_frame",
// "reward_plate", "reward_pelu"), its common texture pack, each character's pack of two
// pictures (portrait and name plate), the game-over backdrop "Game\GameOver\game_over.emb" and
// the congratulation music sheet "Game\Sound\BGM_CNG.csb" (theme, two calls, the reward sting
// and its chime).
#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

// Texture indices the layout uses: the common atlas, the character's two pictures appended by
// the scene, then the reward title picture.
constexpr int kResultAtlasTexture = 0;
constexpr int kResultPortraitTexture = 1;
constexpr int kResultNameTexture = 2;
constexpr int kResultTitleTexture = 3;
constexpr int kResultRewardDigits = 7;
constexpr uint32_t kResultMusicCues = 5;

Bytes BuildCongratulationLayout();
Bytes BuildCongratulationCommonPack();
// The two pictures of a character (0..18; 16 and 18 have no pack of their own).
Bytes BuildCongratulationCharacterPack(int character);
Bytes BuildGameOverBackdrop();
Bytes MakeCongratulationMusicSheet();

void BuildResultContent(DataTree& tree);

}  // namespace datagen
