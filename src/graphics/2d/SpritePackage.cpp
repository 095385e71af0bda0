/*
 * Loads a sprite package from disk or binds one already in memory, and fills digit nodes of a
 * layout. Open reads the archive into a File owned by the package and passes its data to Bind,
 * which finds the two named items, loads the texture pack and binds the layout data. Release frees
 * both and clears the layout; it runs first in Open and after a failed Bind, so a failure keeps
 * nothing.
 */
#include "graphics/2d/SpritePackage.h"

#include <cstdio>

#include "graphics/2d/LayoutNode.h"
#include "graphics/resource/TextureList.h"
#include "io/EmbContainer.h"
#include "io/File.h"

namespace {

constexpr int32_t kPathLength = 256;
constexpr uint32_t kPackLoadFlags = 3;
// A uint32_t has at most 10 decimal digits, which is why maximum is capped at 10 to stay inside
// this table.
constexpr uint32_t kPowersOfTen[10] = {1,         10,         100,         1000,       10000,
                                       100000,    1000000,    10000000,    100000000,  1000000000};

}  // namespace

bool SpritePackage::Open(const char* directory, const char* name) {
  Release();
  if (directory == nullptr || name == nullptr) return false;
  char path[kPathLength];
  const int written = std::snprintf(path, sizeof path, "%s\\%s.emz", directory, name);
  // A negative result or one of 256 or more would mean a truncated path, so nothing is loaded.
  if (written < 0 || written >= kPathLength) return false;
  file_ = new File();
  if (file_ == nullptr) return false;
  if (!file_->LoadSync(path, kPackageFileFlags) || file_->GetData() == nullptr) {
    delete file_;
    file_ = nullptr;
    return false;
  }
  if (!Bind(file_->GetData(), static_cast<uint32_t>(file_->GetSize()), name)) {
    Release();
    return false;
  }
  return true;
}

bool SpritePackage::Bind(const void* data, uint32_t size, const char* name) {
  if (data == nullptr || name == nullptr) return false;
  char item[kPathLength];
  EmbContainer container(data, size);
  std::snprintf(item, sizeof item, "%s.tex.emb", name);
  const int32_t pack = container.FindItem(item);
  if (pack < 0) return false;
  // A texture list left by an earlier Bind is reused rather than created again.
  if (textures_ == nullptr) textures_ = TextureList::Create();
  if (textures_ == nullptr) return false;
  if (textures_->LoadPack(container.ItemData(pack), container.ItemSize(pack), kPackLoadFlags) != kOk) {
    return false;
  }
  std::snprintf(item, sizeof item, "%s.ems", name);
  const int32_t ems = container.FindItem(item);
  if (ems < 0) return false;
  return layout_.Bind(container.ItemData(ems), container.ItemSize(ems)) == kOk;
}

void SpritePackage::Release() {
  delete textures_;
  textures_ = nullptr;
  delete file_;
  file_ = nullptr;
  layout_.Clear();
}

void LayoutSetNumber(LayoutNode* node, uint32_t value, int32_t minimum, int32_t maximum, bool hide) {
  if (node == nullptr) return;
  if (maximum > 10) maximum = 10;
  // The digit count starts at the smaller of minimum and maximum and grows while the value reaches
  // the next power of ten. For example, 305 with minimum 1 and maximum 5 gives 3 digits, shown as
  // 5, 0, 3; the fourth and fifth children are hidden or show 0.
  int32_t digits = minimum < maximum ? minimum : maximum;
  if (digits < 0) digits = 0;
  while (digits < maximum && digits < 10 && value >= kPowersOfTen[digits]) ++digits;
  LayoutNode* child = node->GetChild(0);
  int32_t j = 0;
  for (; child != nullptr && j < digits; ++j, child = child->GetNextSibling()) {
    child->SetFrameInt(static_cast<int32_t>(value / kPowersOfTen[j] % 10));
    if (hide) child->RemoveFlags(kNodeHidden);
  }
  for (; child != nullptr && j < maximum; ++j, child = child->GetNextSibling()) {
    if (hide) child->AddFlags(kNodeHidden);
    else child->SetFrameInt(0);
  }
}
