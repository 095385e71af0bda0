/*
 * Keeps an indexed list of pool textures, filled from the entries of an #EMB pack or added one at
 * a time. Every texture comes from TextureManager, which either makes it at once or queues it.
 * Append then adds the list's reference, and ReleaseAll drops that reference, freeing any entry
 * that no other holder keeps. pack_ remembers the pack pointer last passed to LoadPack, which
 * decides whether the old entries are released.
 */
#include "graphics/resource/TextureList.h"

#include <new>

#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureManager.h"
#include "io/EmbContainer.h"
#include "platform/system/ProgramEnding.h"

TextureList* TextureList::Create() {
  TextureList* list = new (std::nothrow) TextureList();
  if (list == nullptr) return nullptr;
  // A list that cannot reserve even one slot is deleted, so Create returns either null or a list
  // with room for at least one texture.
  if (!list->textures_.Reserve(1)) {
    delete list;
    return nullptr;
  }
  return list;
}

TextureList* TextureList::DefaultInstance() {
  // Initialised once, by the first caller. If that Create returned null, every later call returns
  // null too.
  static TextureList* list = Create();
  return list;
}

TextureList* TextureList::CreateFromPack(const void* pack, uint32_t packSize, uint32_t flags) {
  TextureList* list = Create();
  if (list == nullptr) return nullptr;
  if (list->LoadPack(pack, packSize, flags) != kOk) {
    delete list;
    return nullptr;
  }
  return list;
}

TextureList::~TextureList() {
  // When the program is ending mid-run, the textures and the array are left untouched.
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  ReleaseAll();
  textures_.Free();
}

Result TextureList::LoadPack(const void* pack, uint32_t packSize, uint32_t flags) {
  // A different pointer, null included, first releases the old textures. The same pointer keeps
  // them, so loading it again appends a second texture for each entry.
  if (pack != pack_) {
    ReleaseAll();
    pack_ = pack;
  }
  if (pack == nullptr) return kOk;
  if (!EmbHasMagic(pack, packSize)) return kErrFailure;
  return AddPackEntries(pack, packSize, flags);
}

Result TextureList::AddPackEntries(const void* pack, uint32_t packSize, uint32_t flags) {
  const EmbContainer emb(pack, packSize);
  if (!emb.IsValid()) return kErrFailure;
  Result result = kOk;
  TextureManager& manager = TextureManager::Instance();
  // A failed entry is skipped and the loop goes on, so later textures move down: if entry 2 of 5
  // fails, entry 3 lands at index 2.
  for (uint32_t i = 0; i < emb.Count(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    Texture* texture = manager.CreateTexture(emb.ItemData(index), emb.ItemSize(index), flags);
    // A texture that was made but not appended has no holder, so it goes straight back to the
    // pool.
    if (texture == nullptr || !Append(texture)) {
      if (texture != nullptr) manager.FreeTexture(texture);
      result = kErrFailure;
    }
  }
  return result;
}

Result TextureList::AppendPackEntries(const void* pack, uint32_t packSize) {
  const EmbContainer emb(pack, packSize);
  // The sum is widened to 64 bits so it cannot wrap. Above 0x7FFFFFFF no reservation is made, and
  // a failed Reserve is ignored, since AddPackEntries runs either way.
  const int64_t wanted = int64_t{textures_.Count()} + emb.Count();
  if (wanted > textures_.Capacity() && wanted <= 0x7FFFFFFF) {
    textures_.Reserve(static_cast<int32_t>(wanted));
  }
  return AddPackEntries(pack, packSize, 0);
}

Result TextureList::AddExisting(platform::ObjectId texture, uint32_t storedWidth,
                                uint32_t storedHeight) {
  TextureManager& manager = TextureManager::Instance();
  Texture* entry = manager.TakeEntry();
  if (entry == nullptr) return kErrFailure;
  // A failed Wrap and a full list both give the slot back, so the taken entry is never left
  // without an owner.
  if (entry->Wrap(texture, storedWidth, storedHeight) != kOk || !Append(entry)) {
    manager.FreeTexture(entry);
    return kErrFailure;
  }
  return kOk;
}

bool TextureList::Append(Texture* texture) {
  if (!textures_.Append(texture)) return false;
  ++texture->references;
  return true;
}

int32_t TextureList::AppendCounted(Texture* texture) {
  // The appended texture is last, so its index is Count() - 1 after the append.
  if (texture == nullptr || !Append(texture)) return -1;
  return textures_.Count() - 1;
}

void TextureList::ReleaseAll() {
  TextureManager& manager = TextureManager::Instance();
  for (int32_t i = 0; i < textures_.Count(); ++i) {
    Texture* texture = static_cast<Texture*>(textures_.At(i));
    // An entry is freed only when its count is zero or below after Release. A texture another list
    // still references stays in the pool.
    texture->Release();
    if (texture->references <= 0) manager.FreeTexture(texture);
  }
  textures_.Clear();
}

void TextureList::BindEntry(int32_t index, RenderCore& core, uint32_t stage) const {
  const Texture* texture = At(index);
  if (texture != nullptr) BindTexture(stage, texture, core);
}

Texture* TextureList::At(int32_t index) const {
  // Negative and too-large indices both give null, which BindEntry turns into recording nothing.
  if (index < 0 || index >= textures_.Count()) return nullptr;
  return static_cast<Texture*>(textures_.At(index));
}
