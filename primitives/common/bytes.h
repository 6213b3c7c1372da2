// Byte buffers, and the one buffer kind that wipes itself: every secret
// (seeds, chain starts, secret keys, derived AES keys, plaintexts of the
// vault) lives in SecretBytes, so it is cleared when its holder ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbanite {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Overwrites memory so that the compiler cannot drop the write.
void secure_wipe(void* data, std::size_t size) noexcept;
// Overwrites the whole storage of `text`, its unused capacity and the
// in-object buffer of short strings included, then empties it.
void secure_wipe(std::string& text) noexcept;

inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view as_text(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A byte buffer that wipes its content whenever it is released or resized
// away. Copies are explicit so that secrets are not duplicated by accident.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  explicit SecretBytes(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = std::move(other.bytes_);
      other.bytes_.clear();
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { wipe(); }

  SecretBytes clone() const { return SecretBytes(ByteView(bytes_)); }
  void wipe() {
    secure_wipe(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  ByteView view() const { return bytes_; }
  std::span<std::uint8_t> span() { return bytes_; }
  operator ByteView() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A std::string that wipes itself: for passwords, phrases and decrypted JSON.
// Its whole storage is wiped, not only the characters in use: a short text
// lives in the string's own buffer, which a move copies and leaves behind.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text) : text_(text) {}
  SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe();
      text_ = std::move(other.text_);
      other.wipe();
    }
    return *this;
  }
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  ~SecretString() { wipe(); }

  SecretString clone() const { return SecretString(text_); }
  void wipe() { secure_wipe(text_); }
  const std::string& str() const { return text_; }
  // For building the text in place: reserve its full size first, since
  // growing it would free the old storage unwiped.
  std::string& mutable_str() { return text_; }
  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

}  // namespace orbanite
