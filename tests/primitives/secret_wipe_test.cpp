// Secrets leave no bytes behind: not in the storage of a destroyed holder,
// not in the short-string buffer a move copies from, not in spare capacity.
#include "primitives/common/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>

namespace orbanite {
namespace {

// Short enough to live inside the string object itself.
constexpr std::string_view kShort = "mdp court";
const std::string kLong(200, 's');

bool all_zero(const char* data, std::size_t size) {
  return std::all_of(data, data + size, [](char c) { return c == '\0'; });
}

// The bytes of a string's whole storage, terminator position included.
bool storage_is_wiped(const std::string& text) { return all_zero(text.data(), text.capacity() + 1); }

TEST(SecretWipe, DestroyedSecretStringLeavesItsShortBufferWiped) {
  alignas(SecretString) unsigned char storage[sizeof(SecretString)];
  auto* secret = new (storage) SecretString(kShort);
  ASSERT_EQ(secret->view(), kShort);
  secret->~SecretString();
  const std::string_view left(reinterpret_cast<const char*>(storage), sizeof storage);
  // Some of the characters, not only the first, would be left without the wipe.
  EXPECT_EQ(left.find(kShort.substr(1)), std::string_view::npos);
}

TEST(SecretWipe, MoveWipesTheSourceWholeStorage) {
  for (const std::string& text : {std::string(kShort), kLong}) {
    SecretString source(text);
    SecretString moved(std::move(source));
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(storage_is_wiped(source.str())) << text.size();

    SecretString assigned(std::string_view("ancien contenu du mot de passe, assez long pour le tas"));
    assigned = std::move(moved);
    EXPECT_EQ(assigned.view(), text);
    EXPECT_TRUE(storage_is_wiped(moved.str())) << text.size();
  }
}

TEST(SecretWipe, WipeClearsTheWholeCapacity) {
  SecretString secret(kLong);
  secret.mutable_str().resize(10);  // the rest of the text still lies in the capacity
  const char* const buffer = secret.str().data();
  secret.wipe();
  EXPECT_EQ(secret.str().data(), buffer);  // still the same buffer, now clear
  EXPECT_TRUE(storage_is_wiped(secret.str()));

  std::string plain(kLong);
  plain.resize(3);
  secure_wipe(plain);
  EXPECT_TRUE(plain.empty());
  EXPECT_TRUE(storage_is_wiped(plain));
}

}  // namespace
}  // namespace orbanite
