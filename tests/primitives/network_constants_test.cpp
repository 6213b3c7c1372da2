/*
 * Pins the lengths and character ranges of the network's constant texts, so that an accidental
 * edit to one of them fails here instead of silently changing what is built from it.
 */
#include "primitives/network_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orbanite::network {
namespace {

bool is_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

TEST(NetworkConstants, KeepTheirFixedForms) {
  // The tag is held in two parts; length, characters and difference from the chain tag are checked
  // on the joined text.
  const std::string pepper_tag = std::string(kWotsPepperTagHead) + std::string(kWotsPepperTagTail);
  EXPECT_EQ(pepper_tag.size(), 13u);
  EXPECT_TRUE(is_printable_ascii(pepper_tag));

  EXPECT_EQ(kWotsChainTag.size(), 19u);
  EXPECT_TRUE(std::all_of(kWotsChainTag.begin(), kWotsChainTag.end(),
                          [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }));
  EXPECT_NE(pepper_tag, kWotsChainTag);

  EXPECT_EQ(kLweReferenceText.size(), 32u);
  EXPECT_TRUE(is_printable_ascii(kLweReferenceText));

  EXPECT_EQ(kSeedTextPrefix.size(), 20u);
  EXPECT_TRUE(is_printable_ascii(kSeedTextPrefix));
  EXPECT_EQ(kSeedTextPrefix.back(), ':');
}

}  // namespace
}  // namespace orbanite::network
