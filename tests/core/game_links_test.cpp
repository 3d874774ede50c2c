// The links configured for the build: the store page and seven promoted items, all links the application
// services accept for opening.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/game_links.hpp"
#include "platform/app.hpp"

TEST(GameLinks, EveryConfiguredLinkCanBeOpenedAndEachItemHasItsOwn) {
  EXPECT_TRUE(engine::isOpenableLink(nail::kStoreLink)) << nail::kStoreLink;
  std::set<std::string> distinct;
  for (std::string_view link : nail::kPromotedLinks) {
    EXPECT_TRUE(engine::isOpenableLink(link)) << link;
    distinct.insert(std::string(link));
  }
  EXPECT_EQ(distinct.size(), nail::kPromotedLinks.size());
}
