// The words of the sample ranking pages' column headers. The time tables keep the time left at
// the end of a trial (the most time left ranks first), so their time column is headed as the
// time left, not as the time a clear took.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/datagen/RankingContent.h"

namespace {

TEST(RankingContent, TimeColumnsAreHeadedAsTheTimeLeft) {
  const struct {
    const char* strip;
    bool narrow;
  } cases[] = {{"tag_MTRrnk", false}, {"tag_MTRrnk", true}, {"tag_NTRrnk", false}};
  for (const auto& c : cases) {
    const std::vector<std::string> labels = datagen::RankingColumnLabels(c.strip, c.narrow);
    ASSERT_FALSE(labels.empty()) << c.strip;
    EXPECT_EQ(labels.back(), "TIME LEFT") << c.strip << (c.narrow ? " 640" : "");
    for (const std::string& label : labels) EXPECT_EQ(label.find("CLEAR"), std::string::npos) << label;
  }
}

}  // namespace
