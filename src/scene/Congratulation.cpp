/*
 * Loads and binds the congratulation picture. Load requests the layout, common and character
 * files; IsLoaded is polled until all three are in, and FailedPath names the first failure. Bind
 * then makes the texture lists and appends the character's pictures to the common list. Release
 * deletes the common list before the character list, then releases the files and clears the loaded
 * state.
 */
#include "scene/Congratulation.h"

#include "graphics/resource/TextureList.h"

namespace {

// At most this many character pictures are appended to the common list.
constexpr int32_t kCharacterPictures = 2;

// By character 0..18: 16 and 18 use character 0's pictures, 17 its own.
constexpr const char* kCharacterPacks[19] = {
    "Game\\Congratulation\\Chara\\F00.emb", "Game\\Congratulation\\Chara\\F01.emb",
    "Game\\Congratulation\\Chara\\F02.emb", "Game\\Congratulation\\Chara\\F03.emb",
    "Game\\Congratulation\\Chara\\F04.emb", "Game\\Congratulation\\Chara\\F05.emb",
    "Game\\Congratulation\\Chara\\F06.emb", "Game\\Congratulation\\Chara\\F07.emb",
    "Game\\Congratulation\\Chara\\F08.emb", "Game\\Congratulation\\Chara\\F09.emb",
    "Game\\Congratulation\\Chara\\F10.emb", "Game\\Congratulation\\Chara\\F11.emb",
    "Game\\Congratulation\\Chara\\F12.emb", "Game\\Congratulation\\Chara\\F13.emb",
    "Game\\Congratulation\\Chara\\F14.emb", "Game\\Congratulation\\Chara\\F15.emb",
    "Game\\Congratulation\\Chara\\F00.emb", "Game\\Congratulation\\Chara\\F17.emb",
    "Game\\Congratulation\\Chara\\F00.emb",
};

// This returns null until the file is loaded.
TextureList* ListFrom(const FileRef& file) {
  if (!file.IsLoaded()) return nullptr;
  return TextureList::CreateFromPack(file.GetData(), static_cast<uint32_t>(file.GetSize()), 0);
}

}  // namespace

const char* Congratulation::CharacterPackPath(int32_t character) {
  // Indices outside 0..18, such as -1 or 19, use character 0's pack.
  return kCharacterPacks[character >= 0 && character < 19 ? character : 0];
}

void Congratulation::Load(int32_t character, int32_t synchronous) {
  // Releasing first drops any earlier lists and files, so Load can be called again for another
  // character.
  Release();
  layout_.Acquire(kLayoutPath, synchronous, 0);
  commonPack_.Acquire(kCommonPath, synchronous, 0);
  // The path is kept so FailedPath can name it.
  characterPath_ = CharacterPackPath(character);
  characterPack_.Acquire(characterPath_, synchronous, 0);
}

int32_t Congratulation::HasFailed() const { return FailedPath() != nullptr ? 1 : 0; }

// Files are checked in a fixed order, and the first failure is reported.
const char* Congratulation::FailedPath() const {
  if (layout_.HasFailed()) return kLayoutPath;
  if (commonPack_.HasFailed()) return kCommonPath;
  if (characterPack_.HasFailed()) return characterPath_;
  return nullptr;
}

int32_t Congratulation::IsLoaded() {
  // The result latches at 1 until Release resets it.
  if (loaded_ == 0 && layout_.IsLoaded() && commonPack_.IsLoaded() && characterPack_.IsLoaded()) {
    loaded_ = 1;
  }
  return loaded_;
}

bool Congratulation::Bind() {
  if (IsLoaded() == 0) return false;
  // Each list is made only once, so Bind can be called again after a list could not be made.
  if (character_ == nullptr) character_ = ListFrom(characterPack_);
  if (common_ == nullptr) {
    common_ = ListFrom(commonPack_);
    // Pictures are appended only in the call that creates the common list, so repeated Bind calls
    // do not append them twice.
    if (common_ != nullptr && character_ != nullptr) {
      // Bounded by the pack's count, so a pack with fewer pictures appends only what it has.
      for (int32_t i = 0; i < kCharacterPictures && i < character_->Count(); ++i) {
        common_->AppendCounted(character_->At(i));
      }
    }
  }
  return character_ != nullptr && common_ != nullptr;
}

void Congratulation::Release() {
  // The common list drops its references on the character's pictures first.
  if (common_ != nullptr) {
    delete common_;
    common_ = nullptr;
  }
  if (character_ != nullptr) {
    delete character_;
    character_ = nullptr;
  }
  layout_.Release(true);
  commonPack_.Release(true);
  characterPack_.Release(true);
  // Clearing this makes IsLoaded check the files afresh after a new Load.
  loaded_ = 0;
}
