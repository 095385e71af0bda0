/*
 * Shows the rankings the network service delivered for one family per scene. Load copies each
 * delivered list into the scene's own record arrays, so the views stay fixed while the scene runs.
 * IsReady then makes the row textures, on page 0 all at once and elsewhere one row per poll,
 * before binding the package and the family's boards. Start requests the successor, and it leaves
 * at once when no list is shown. Update switches between the out board and the change_in board as
 * the countdown in words[0] runs out. views_ is a flat array shared with the boards and indexed by
 * (k * kNetRankingEntries + j) * kNetTextureSlots + slot.
 */
#include "scene/ranking/NesysRankingEvent.h"

#include "core/TaskHandle.h"
#include "graphics/font/TextTexture.h"
#include "graphics/render/Renderer.h"
#include "menu/ProfileTexture.h"
#include "net/nesys/NesysAdapter.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/ranking/RankingSceneCommon.h"

namespace {

// Title effect slots, placed at Load and reset each time a list scrolls in.
constexpr int32_t kTitleSlots = 6;

// The service lists of each page in board order, and their flag bits.
struct PageList {
  int32_t listId;
  uint32_t flag;
};
// One row per page and one column per board position. A listId of -1 marks no list, and a list
// counts only when its flag bit is set in the service's Flags(). For example, page 1's list 0 is
// id 8, present when Flags() & 0x100. Page 3 shows list 16, the same list as page 2.
constexpr PageList kPageLists[4][kNetMaxLists] = {
    {{4, 0x10}, {5, 0x20}, {0, 0x1}, {1, 0x2}},
    {{8, 0x100}, {9, 0x200}, {-1, 0}, {-1, 0}},
    {{16, 0x10000}, {14, 0x4000}, {-1, 0}, {-1, 0}},
    {{16, 0x10000}, {-1, 0}, {-1, 0}, {-1, 0}},
};

// The lists whose rows all show the first row's shop texts (one area, one shop list).
bool IsAreaList(int32_t family, int32_t k) {
  return (family == kNetFamilyBp && k >= 2) || (family == kNetFamilyNtr && k == 1);
}

template <typename Record>
int32_t CopyRecords(const Record* source, int32_t count, Record* target) {
  if (source == nullptr) return 0;
  // The copy is cut to kNetRankingEntries records, and a null source copies none.
  const int32_t n = count < kNetRankingEntries ? count : kNetRankingEntries;
  for (int32_t j = 0; j < n; ++j) target[j] = source[j];
  return n;
}

bool Narrow() { return GameContext::Instance().screenMode == kScreenMode640; }

}  // namespace

NesysRankingEvent::NesysRankingEvent(const SceneFactoryRecord& record)
    : Scene(record.owner), page_(record.param >= 0 && record.param <= kPageTopFive ? record.param : 0) {}

NesysRankingEvent::~NesysRankingEvent() { ReleaseTextures(); }

int32_t NesysRankingEvent::Family() const {
  // Pages 2 and 3 both use the NTR family.
  return page_ == 0 ? kNetFamilyBp : page_ == 1 ? kNetFamilyGld : kNetFamilyNtr;
}

int32_t NesysRankingEvent::FamilyListCount() const { return NetFamilyListCount(Family()); }

int32_t NesysRankingEvent::IsListPresent(int32_t k) const { return k >= 0 && k < kNetMaxLists ? present_[k] : 0; }

int32_t NesysRankingEvent::GetCountdown() const {
  SceneTaskData* data = GetSceneTaskData(const_cast<TaskHandle*>(&updateTask_));
  return data != nullptr ? data->words[0] : 0;
}

NetRankingBoard* NesysRankingEvent::GetOutBoard() const {
  // Gives mutable board pointers from a const getter, because callers switch pages on them.
  NesysRankingEvent* self = const_cast<NesysRankingEvent*>(this);
  if (page_ == 0) return &self->bpOut_;
  if (page_ == 1) return &self->gldOut_;
  return &self->ntrOut_;
}

NetRankingBoard* NesysRankingEvent::GetChangeInBoard() const {
  NesysRankingEvent* self = const_cast<NesysRankingEvent*>(this);
  if (page_ == 0) return &self->bpChangeIn_;
  if (page_ == 1) return &self->gldChangeIn_;
  return &self->ntrChangeIn_;
}

void NesysRankingEvent::CopyList(int32_t k, int32_t listId) {
  const NesysRankingList* list = NesysAdapter::Instance().GetRankingService().List(listId);
  // A missing list leaves its view as it was, even though present_ stays set.
  if (list == nullptr) return;
  NetRankingListView& view = lists_[k];
  view.kind = list->Kind();
  // Kinds A and B keep two arrays indexed by k / 2, so list 3 of kind A goes to recordsA_[1]. Kind
  // C is indexed by k, and kinds D and E have one array each.
  switch (list->Kind()) {
    case RankingRecordKind::kA:
      view.count = CopyRecords(list->RecordsA(), list->Count(), recordsA_[k / 2]);
      view.records = recordsA_[k / 2];
      break;
    case RankingRecordKind::kB:
      view.count = CopyRecords(list->RecordsB(), list->Count(), recordsB_[k / 2]);
      view.records = recordsB_[k / 2];
      break;
    case RankingRecordKind::kC:
      view.count = CopyRecords(list->RecordsC(), list->Count(), recordsC_[k]);
      view.records = recordsC_[k];
      break;
    case RankingRecordKind::kD:
      view.count = CopyRecords(list->RecordsD(), list->Count(), recordsD_);
      view.records = recordsD_;
      break;
    case RankingRecordKind::kE:
      view.count = CopyRecords(list->RecordsE(), list->Count(), recordsE_);
      view.records = recordsE_;
      break;
  }
}

void NesysRankingEvent::CopyLists() {
  // Without the adapter (the service never started) no list is present.
  NesysAdapter& adapter = NesysAdapter::Instance();
  // Flags stay 0 when the adapter has not started, so no list is present.
  const uint32_t flags = adapter.IsStarted() != 0 ? adapter.GetRankingService().Flags() : 0;
  for (int32_t k = 0; k < kNetMaxLists; ++k) {
    const PageList& entry = kPageLists[page_][k];
    present_[k] = entry.listId >= 0 && (flags & entry.flag) != 0 ? 1 : 0;
    if (present_[k] != 0) CopyList(k, entry.listId);
  }
}

void NesysRankingEvent::Load() {
  file_.Acquire(kRankingPackagePath, 0, kPackageFileFlags);
  CopyLists();
  titles_.Create(kTitleSlots);
  for (uint32_t i = 0; i < kTitleSlots; ++i) titles_.Place(0, i, 0.0f, 0.0f, 0);
  RankingSoundBank::Require();
}

// The textures of one row; 0 made, or the font library's answer of the first text.
int32_t NesysRankingEvent::MakeRow(int32_t k, int32_t j) {
  const NetRankingListView& list = lists_[k];
  // An absent list, or a row at or past the copied count, makes no texture and answers 0.
  if (present_[k] == 0 || j >= list.count) return 0;
  const bool narrow = Narrow();
  const int32_t nameSize = narrow ? 23 : 28;
  TextTexture** slots = texts_[k][j];
  TextureList** views = &views_[(k * kNetRankingEntries + j) * kNetTextureSlots];
  const char16_t* texts[3] = {};
  // Kind B records embed kind A as base, so both read the same texts; D and E share in the same
  // way below.
  if (list.kind == RankingRecordKind::kA || list.kind == RankingRecordKind::kB) {
    const NesysRankingRecordA* a = list.kind == RankingRecordKind::kA
                                       ? static_cast<const NesysRankingRecordA*>(list.records) + j
                                       : &(static_cast<const NesysRankingRecordB*>(list.records) + j)->base;
    texts[0] = a->c;
    texts[1] = a->g;
    texts[2] = a->h;
  } else if (list.kind == RankingRecordKind::kC) {
    const NesysRankingRecordC* c = static_cast<const NesysRankingRecordC*>(list.records) + j;
    texts[0] = c->b;
    texts[1] = c->g;
    texts[2] = c->h;
  }
  // For D and E rows, the name goes in slot 0 and the guild flag's list in view 2. The second text
  // goes in slot 1, made only on the wide screen.
  if (list.kind == RankingRecordKind::kD || list.kind == RankingRecordKind::kE) {
    const NesysRankingRecordD* d = list.kind == RankingRecordKind::kD
                                       ? static_cast<const NesysRankingRecordD*>(list.records) + j
                                       : &(static_cast<const NesysRankingRecordE*>(list.records) + j)->base;
    const int32_t result = RenderRankingText(d->b, kRankingTextUnits, 10, nameSize, nullptr, &slots[0]);
    // When the first text fails, the rest of the row is skipped.
    if (slots[0] == nullptr) return result;
    views[0] = slots[0]->GetTexture();
    flags_[k][j] = ProfileTexture::NewGuildFlag(d->c);
    views[2] = flags_[k][j] != nullptr ? flags_[k][j]->GetTextureList() : nullptr;
    if (!narrow) {
      RenderRankingText(d->f, kRankingTextUnits, 10, 25, nullptr, &slots[1]);
      views[1] = slots[1] != nullptr ? slots[1]->GetTexture() : nullptr;
    }
    return 0;
  }
  const int32_t result = RenderRankingText(texts[0], kRankingTextUnits, 10, nameSize, nullptr, &slots[0]);
  if (slots[0] == nullptr) return result;
  views[0] = slots[0]->GetTexture();
  // The narrow screen shows only the first text of a row.
  if (narrow) return 0;
  if (IsAreaList(Family(), k) && j > 0) {
    // Every row of an area list shows the first row's texts; they are owned (and released) once.
    const TextureList* const* first = &views_[(k * kNetRankingEntries) * kNetTextureSlots];
    views[1] = const_cast<TextureList*>(first[1]);
    views[2] = const_cast<TextureList*>(first[2]);
    return 0;
  }
  // Slot 2 is made first; when it fails, slot 1 is not made.
  RenderRankingText(texts[1], kRankingTextUnits, 5, 17, nullptr, &slots[2]);
  if (slots[2] == nullptr) return 0;
  views[2] = slots[2]->GetTexture();
  RenderRankingText(texts[2], kRankingTextUnits, 15, 15, nullptr, &slots[1]);
  views[1] = slots[1] != nullptr ? slots[1]->GetTexture() : nullptr;
  return 0;
}

// Page 0 makes every row at once; the other pages one row per call, list 0 first.
int32_t NesysRankingEvent::MakeTextures() {
  if (texturesDone_ != 0) return 1;
  if (page_ == 0) {
    for (int32_t k = 0; k < kNetMaxLists; ++k) {
      for (int32_t j = 0; j < kNetRankingEntries; ++j) MakeRow(k, j);
    }
    texturesDone_ = 1;
    return 1;
  }
  // Pages 1 to 3 build only lists 0 and 1. A present list takes kNetRankingEntries calls whatever
  // its count, because MakeRow returns at once past the count, and an absent list takes one call.
  if (present_[madeList_] == 0) {
    madeEntry_ = kNetRankingEntries;  // a missing list costs one call
  } else {
    MakeRow(madeList_, madeEntry_);
    ++madeEntry_;
  }
  if (madeEntry_ >= kNetRankingEntries) {
    madeEntry_ = 0;
    ++madeList_;
  }
  if (madeList_ >= 2) texturesDone_ = 1;
  return texturesDone_;
}

// The family's out and change_in boards are bound together; page 3 binds only the out board. The
// out board then becomes current and opens on the first present list.
void NesysRankingEvent::BindBoards() {
  const SpritePackage* package = &package_;
  switch (page_) {
    case 0:
      bpOut_.BindLayout(package, views_, lists_, &titles_);
      bpChangeIn_.BindLayout(package, views_, lists_, &titles_);
      break;
    case 1:
      gldOut_.BindLayout(package, views_, lists_);
      gldChangeIn_.BindLayout(package, views_, lists_);
      break;
    case 2:
      ntrOut_.BindLayout(package, views_, lists_, &titles_);
      ntrChangeIn_.BindLayout(package, views_, lists_, &titles_);
      break;
    default:
      ntrOut_.BindLayout(package, views_, lists_, &titles_);
      break;
  }
  current_ = GetOutBoard();
  if (page_ == kPageTopFive) {
    // The top five shows list 0 directly, with no previous list.
    if (present_[0] != 0) current_->SwitchPage(0, 0);
    return;
  }
  const int32_t first = FirstPresent();
  if (first >= 0) current_->SwitchPage(-1, first);
}

int32_t NesysRankingEvent::FirstPresent() const {
  for (int32_t k = 0; k < FamilyListCount(); ++k) {
    if (present_[k] != 0) return k;
  }
  return -1;
}

// The lists that can follow: BP any later list; GLD and NTR only list 1 after list 0.
int32_t NesysRankingEvent::NextPresent(int32_t k) const {
  for (int32_t next = k + 1; next < FamilyListCount(); ++next) {
    if (present_[next] != 0) return next;
  }
  return -1;
}

int32_t NesysRankingEvent::IsReady() {
  if (RankingPackageFailed(failure_, GetName(), file_)) return 0;
  if (!file_.IsLoaded() || RankingSoundBank::IsReady() == 0) return 0;
  if (MakeTextures() == 0) return 0;
  if (packageBound_ == 0) {
    if (!package_.Bind(file_.GetData(), static_cast<uint32_t>(file_.GetSize()), kRankingPackageName)) return 0;
    packageBound_ = 1;
    BindBoards();
  }
  return 1;
}

void NesysRankingEvent::Start() {
  ReportKind(kSceneKindAttract);
  RestartRankingTicker();
  // rankingAlternation is reset on every page except the top five.
  if (page_ != kPageTopFive) GameContext::Instance().rankingAlternation = 0;
  // A board page of -1 counts as empty. Such a page requests its successor and fades out without
  // adding tasks, so its countdown is never set.
  const bool empty = current_ == nullptr || current_->GetPage() == -1;
  if (page_ == 0 || page_ == 1) {
    owner_->Request(kSceneNesysRankingEvent, page_ + 1, 0);
    next_ = kNetNextNetPage;
    if (empty) {
      owner_->FadeOut(3, kRankingFadeSpeed, 1);
      return;
    }
  } else if (page_ == 2) {
    owner_->Request(kSceneNesysNews, 0, 0);
    next_ = kNetNextNews;
    if (empty) {
      CloseRankingOverlay();
      owner_->FadeOut(3, kRankingFadeSpeed, 1);
      return;
    }
  } else {
    const bool noCredit = IsCreditEmpty() != 0;
    owner_->Request(noCredit ? kSceneLogoMorbek : kSceneTitle, 0, 0);
    next_ = noCredit ? kNetNextLogo : kNetNextTitle;
    if (empty) {
      if (next_ == kNetNextLogo) CloseRankingOverlay();
      owner_->FadeOut(3, kRankingFadeSpeed, 1);
      return;
    }
  }
  AddUpdateTask("NESYS RANKING", UpdateTask, kRankingSceneGroupMask, 1);
  AddRenderTask("NESYS RANKING", RenderTask, kRankingSceneGroupMask, 0);
  if (SceneTaskData* data = GetSceneTaskData(&updateTask_)) {
    // The top five runs for 300 frames; other pages start with a 110-frame title card on the out
    // board.
    data->words[0] = page_ == kPageTopFive ? kTopFiveFrames : kTitleCardFrames;
  }
  owner_->FadeIn(1, kRankingFadeSpeed);
  StartRankingSound(false);
}

void NesysRankingEvent::UpdateTask(TaskHandle* handle) {
  auto* scene = static_cast<NesysRankingEvent*>(GetTaskScene(handle));
  SceneTaskData* data = GetSceneTaskData(handle);
  if (scene != nullptr && data != nullptr) scene->Update(*data);
}

void NesysRankingEvent::RenderTask(TaskHandle* handle) {
  auto* scene = static_cast<NesysRankingEvent*>(GetTaskScene(handle));
  if (scene != nullptr && scene->current_ != nullptr) scene->current_->Render(Renderer::Instance().Core());
}

// Fade kind 1 leads to the next network page and keeps the sound. Kind 3 is used otherwise, and
// the overlay is closed before the news or the logo.
void NesysRankingEvent::EndPage() {
  if (page_ == kPageTopFive) {
    if (next_ == kNetNextLogo) CloseRankingOverlay();
    owner_->FadeOut(3, kRankingFadeSpeed, 1);
  } else if (page_ == 2) {
    CloseRankingOverlay();
    owner_->FadeOut(3, kRankingFadeSpeed, 1);
  } else {
    owner_->FadeOut(1, kRankingFadeSpeed, 1);
  }
}

void NesysRankingEvent::Update(SceneTaskData& data) {
  const bool fading = owner_->GetFadeState() == kFadeOut;
  if (IsAttractSkipRequested() != 0) {
    owner_->CancelNext();
    owner_->Request(kSceneTitle, 1, 0);
    next_ = kNetNextTitle;
    if (!fading) owner_->FadeOut(3, kRankingFadeSpeed, 1);
    SetTaskHandleCallback(&updateTask_, nullptr);
    return;
  }
  int32_t& countdown = data.words[0];
  // When the out board reports IsOut, the change_in board scrolls list k for 1200 frames.
  // Otherwise the out board switches to the next present list for 50 frames. For example, page 1
  // with both lists runs 110 + 1200 + 50 + 1200 frames, then calls EndPage.
  if (countdown < 1 && !fading) {
    const int32_t k = current_->GetPage();
    if (page_ == kPageTopFive) {
      EndPage();
      return;
    }
    if (current_->IsOut()) {
      for (uint32_t slot = 0; slot < kTitleSlots; ++slot) titles_.Replace(slot, 0);
      current_ = GetChangeInBoard();
      current_->SetKind(k);
      countdown = kListFrames;
    } else {
      const int32_t next = NextPresent(k);
      if (next < 0) {
        EndPage();
        return;
      }
      NetRankingBoard* out = GetOutBoard();
      out->SwitchPage(k, next);
      current_ = out;
      countdown = kSwitchFrames;
    }
  }
  // The board advances and the countdown drops every frame, during a fade-out as well.
  current_->Update(1);
  --countdown;
}

void NesysRankingEvent::ReleaseTextures() {
  for (int32_t k = 0; k < kNetMaxLists; ++k) {
    for (int32_t j = 0; j < kNetRankingEntries; ++j) {
      for (TextTexture*& text : texts_[k][j]) ReleaseRankingText(&text);
      delete flags_[k][j];
      flags_[k][j] = nullptr;
    }
  }
  // Views point into the released textures, so they are cleared.
  for (TextureList*& view : views_) view = nullptr;
}

void NesysRankingEvent::Unload() {
  bpOut_.Release();
  bpChangeIn_.Release();
  gldOut_.Release();
  gldChangeIn_.Release();
  ntrOut_.Release();
  ntrChangeIn_.Release();
  // current_ is cleared so that RenderTask draws nothing afterwards.
  current_ = nullptr;
  ReleaseTextures();
  titles_.Release();
  package_.Release();
  packageBound_ = 0;
  file_.Release(true);
  // The sound is kept only when another network page follows.
  if (next_ != kNetNextNetPage) EndRankingSound();
}
