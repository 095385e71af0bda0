/*
 * Builds the COIN OPTIONS page from four rows bound to ConfigRecord fields and keeps the three
 * price rows inside ranges that depend on each other. ApplyRules recomputes those ranges from the
 * current coin and credit values, enables only rows with a choice, clamps them and writes the
 * price rows back through WriteField.
 */
#include "arcade/test/CoinOptionsPage.h"

#include "arcade/bookkeeping/ConfigRecord.h"

namespace {

enum CoinRow : int32_t { kCoinRow = 0, kCreditRow, kContinueRow, kFreePlayRow };

constexpr int32_t kMinPrice = 1;
constexpr int32_t kMaxPrice = 9;

TestField CoinsPerCredit() {
  return {[](const ConfigRecord& c) -> int32_t { return c.coinsPerCredit; },
          [](ConfigRecord& c, int32_t v) { c.coinsPerCredit = static_cast<int16_t>(v); }};
}
TestField CreditsPerCoinUnit() {
  return {[](const ConfigRecord& c) -> int32_t { return c.creditsPerCoinUnit; },
          [](ConfigRecord& c, int32_t v) { c.creditsPerCoinUnit = static_cast<int16_t>(v); }};
}
TestField ContinuePrice() {
  return {[](const ConfigRecord& c) -> int32_t { return c.continuePrice; },
          [](ConfigRecord& c, int32_t v) { c.continuePrice = static_cast<int16_t>(v); }};
}
TestField FreePlay() {
  return {[](const ConfigRecord& c) -> int32_t { return c.freePlay; },
          [](ConfigRecord& c, int32_t v) { c.freePlay = v; }};
}

}  // namespace

CoinOptionsPage::CoinOptionsPage(TestMenu& menu)
    : TestFieldOptionPage(menu, kTestCoinOptions, "COIN OPTIONS", kTestMainMenu) {
  // AddField order must match CoinRow, since ApplyRules reads rows_ by those indices.
  AddField(TestOptionRow::Number("COIN", " COIN(S)", 1, kMinPrice, kMaxPrice), CoinsPerCredit());
  AddField(TestOptionRow::Number("CREDIT", " CREDIT(S)", 1, kMinPrice, kMaxPrice),
           CreditsPerCoinUnit());
  AddField(TestOptionRow::Number("CONTINUE", " COIN(S)", 1, kMinPrice, kMaxPrice), ContinuePrice());
  AddField(TestOptionRow::Named("FREE PLAY", "", kTestOffOn, 0), FreePlay());
  FinishRows();
}

void CoinOptionsPage::ApplyRules() {
  TestOptionRow& coin = rows_[kCoinRow];
  TestOptionRow& credit = rows_[kCreditRow];
  TestOptionRow& cont = rows_[kContinueRow];
  // Free play only disables the price rows and returns before any clamping or writing, so their
  // values survive.
  if (rows_[kFreePlayRow].StoredValue() != 0) {
    coin.enabled = credit.enabled = cont.enabled = 0;
    return;
  }
  coin.minimum = kMinPrice;
  coin.maximum = kMaxPrice;
  coin.ClampToRange();
  credit.minimum = kMinPrice;
  credit.maximum = kMaxPrice;
  credit.ClampToRange();
  // E.g. 3 coins and 1 credit allow a continue of 1 to 3 coins; 3 coins and 2 credits fix it at 3;
  // 1 coin fixes it at 1.
  if (coin.value == 1) {
    cont.minimum = cont.maximum = 1;
  } else if (credit.value == 1) {
    cont.minimum = 1;
    cont.maximum = coin.value;
  } else {
    cont.minimum = cont.maximum = coin.value;
  }
  for (int32_t row = kCoinRow; row <= kContinueRow; ++row) {
    // A row with a single allowed value is greyed out; the coin and credit rows, ranging 1 to 9,
    // stay enabled.
    rows_[row].enabled = rows_[row].minimum != rows_[row].maximum ? 1 : 0;
    rows_[row].ClampToRange();
    WriteField(row);
  }
}
