#pragma once
// BACKUP DATA CLEAR and its two questions: the stored local rankings or the stored bookkeeping
// (with the bookkeeping in memory) are deleted only after the operator moved the answer from NO
// to YES and selected it.
#include <cstdint>

#include "arcade/test/TestOptionPage.h"

class BackupDataClearPage final : public TestOptionPage {
 public:
  BackupDataClearPage(TestMenu& menu, int32_t from);
  int32_t Id() const override { return kTestBackupClear; }
  int32_t Update() override;

 private:
  // A row is offered only while there is something stored to clear.
  void CheckStoredData();
};

class ClearConfirmPage final : public TestPage {
 public:
  // id: kTestClearRanking or kTestClearBookkeeping.
  ClearConfirmPage(TestMenu& menu, int32_t id) : TestPage(menu), id_(id) {}
  int32_t Id() const override { return id_; }
  int32_t Update() override;
  bool YesChosen() const { return yes_; }

 private:
  void Clear();

  int32_t id_;
  bool yes_ = false;
};

// 1 when a generation of any local ranking table is stored.
int32_t HasStoredRankings();
int32_t HasStoredBookkeeping();
