/*
 * Decodes one entry of a container of compressed texture packs. The entry is decompressed by a
 * codec the object keeps, and the output is parsed as a texture pack whose first texture is the
 * picture. Every failure path goes through Clear, so the object holds either both the codec and
 * the list or neither.
 */
#include "menu/ProfileTexture.h"

#include <new>

#include "graphics/resource/TextureList.h"
#include "io/EmbContainer.h"
#include "io/MemoryCodec.h"
#include "menu/UserAssetBank.h"

namespace {

constexpr uint32_t kDecodeFlags = 0x1E;
constexpr uint32_t kPackFlags = 3;

}  // namespace

ProfileTexture::~ProfileTexture() { Clear(); }

void ProfileTexture::Clear() {
  if (textures_ != nullptr) {
    // The list goes before the codec is released, so it never outlives the data it was loaded
    // from.
    delete textures_;
    textures_ = nullptr;
  }
  if (codec_ != nullptr) {
    codec_->Release();
    codec_ = nullptr;
  }
}

void ProfileTexture::LoadTitle(int32_t id) {
  uint32_t size = 0;
  // A null result from the bank reaches the null check in LoadFromContainer and leaves no picture.
  const void* data = UserAssetBank::Instance()->GetData(kUserAssetTitles, &size);
  LoadFromContainer(data, size, id);
}

void ProfileTexture::LoadGuildFlag(int32_t id) {
  uint32_t size = 0;
  const void* data = UserAssetBank::Instance()->GetData(kUserAssetGuildFlags, &size);
  LoadFromContainer(data, size, id);
}

ProfileTexture* ProfileTexture::NewGuildFlag(int32_t id) {
  ProfileTexture* flag = new (std::nothrow) ProfileTexture();
  if (flag == nullptr) return nullptr;
  flag->LoadGuildFlag(id);
  // The caller owns the returned object; a load without a picture is deleted here, so null is the
  // only sign of failure.
  if (flag->IsUsable()) return flag;
  delete flag;
  return nullptr;
}

Texture* ProfileTexture::GetPicture() const {
  return textures_ != nullptr && textures_->Count() > 0 ? textures_->At(0) : nullptr;
}

// The container view checks the entry's offset and size against the file, so an entry that
// points outside it reads as absent like an empty one.
void ProfileTexture::LoadFromContainer(const void* data, uint32_t size, int32_t id) {
  // Clearing first means a reload drops the previous picture even when the new id fails.
  Clear();
  if (id < 0 || data == nullptr) return;
  const EmbContainer container(data, size);
  // The cast is only reached after the negative check, so it cannot wrap.
  if (!container.IsValid() || static_cast<uint32_t>(id) >= container.Count()) return;
  const uint8_t* entry = container.ItemData(id);
  const uint32_t entrySize = container.ItemSize(id);
  if (entry == nullptr || entrySize == 0) return;
  codec_ = MemoryCodec::Create();
  if (codec_ == nullptr) return;
  codec_->Decompress(entry, entrySize, kDecodeFlags);
  // Any codec state other than kDone counts as a failed decode.
  if (codec_->GetState() != MemoryCodec::kDone) {
    Clear();
    return;
  }
  TextureList* list = TextureList::Create();
  if (list == nullptr) {
    Clear();
    return;
  }
  // An empty pack is rejected as well, so IsUsable implies at least one texture.
  if (list->LoadPack(codec_->GetOutput(), codec_->GetOutputSize(), kPackFlags) != 0 ||
      list->Count() == 0) {
    delete list;
    Clear();
    return;
  }
  textures_ = list;
}
