/*
 * Tests CardId, whose number sits in the two 16-character arrays first and second followed by a
 * zero terminator. It also tests the defaults that NesysCardRequest::Reset restores.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/nesys/CardId.h"
#include "net/nesys/NesysCardRequest.h"

namespace {

TEST(CardId, BothHalvesHoldTheNumberAndTheSecondDecidesValidity) {
  CardId id;
  id.Clear();
  EXPECT_FALSE(id.IsValid());
  id.Assign("1234567812345678");
  EXPECT_EQ(std::string(id.first, 16), "1234567812345678");
  EXPECT_EQ(std::string(id.second, 16), "1234567812345678");
  EXPECT_EQ(id.terminator, 0);
  EXPECT_TRUE(id.IsValid());
  // A non-digit makes the number invalid, and AssignSecond rewrites first as well.
  id.AssignSecond("123456781234567X");
  EXPECT_EQ(std::string(id.first, 16), "123456781234567X");
  EXPECT_FALSE(id.IsValid());

  CardId other;
  other.Assign("123456781234567X");
  EXPECT_TRUE(id.SameCard(other));
  // Changing first alone breaks SameCard, though second still matches.
  other.first[0] = '9';
  EXPECT_FALSE(id.SameCard(other));
}

TEST(NesysCardRequest, ResetGivesAFreeRequestWithTheDefaults) {
  NesysCardRequest request;
  request.Reset();
  EXPECT_EQ(request.state, kCardRequestFree);
  EXPECT_EQ(request.kind, kCardRequestNone);
  EXPECT_EQ(request.status, 1);
  EXPECT_EQ(request.saveValue, -1);
  EXPECT_EQ(request.value, 1);
  EXPECT_EQ(request.profile.playerName[0], 0);
  EXPECT_FALSE(request.card.IsValid());
}

}  // namespace
