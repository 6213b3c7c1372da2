// The generic JSON value: block entries, node answers and request bodies
// built by hand.
//
// - Objects keep their members sorted by name in ascending byte order; a name
//   set twice keeps its last value. Writing a value therefore gives sorted
//   objects at every depth.
// - Integers stay exact: a non-negative integer is held as u64 (Kind::Unsigned),
//   a negative one as i64 (Kind::Signed); only numbers written with a fraction
//   or an exponent, or beyond the 64-bit ranges, are doubles.
// - A node is 16 bytes. Texts of up to 8 bytes live inside the node; longer
//   texts, arrays and objects own one exactly sized heap block each, so a
//   parsed document takes little more memory than its text.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orbanite::json {

enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Double, String, Array, Object };

struct Member;

class Value {
 public:
  Value() noexcept { payload_.u = 0; }
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool flag) noexcept : kind_(Kind::Bool) { payload_.u = flag ? 1 : 0; }
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  Value(I number) noexcept {
    if constexpr (std::is_signed_v<I>) {
      if (number < 0) {
        kind_ = Kind::Signed;
        payload_.i = number;
        return;
      }
    }
    kind_ = Kind::Unsigned;
    payload_.u = static_cast<std::uint64_t>(number);
  }
  Value(double number) noexcept : kind_(Kind::Double) { payload_.d = number; }
  Value(std::string_view text);
  Value(const char* text) : Value(std::string_view(text)) {}
  // Any other pointer would silently become a bool.
  template <typename T>
  Value(const T*) = delete;
  Value(const std::string& text) : Value(std::string_view(text)) {}

  static Value array();
  static Value object();

  Value(const Value& other);
  Value(Value&& other) noexcept : payload_(other.payload_), size_(other.size_), kind_(other.kind_), capacity_log_(other.capacity_log_) {
    other.kind_ = Kind::Null;
    other.size_ = 0;
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() {
    if (kind_ >= Kind::String) release();
  }

  Kind kind() const noexcept { return kind_; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object; }

  // Each getter gives nothing when the value is of another kind.
  std::optional<bool> get_bool() const noexcept;
  std::optional<std::uint64_t> get_u64() const noexcept;  // non-negative integers only
  std::optional<std::int64_t> get_i64() const noexcept;   // integers within the i64 range
  std::optional<double> get_f64() const noexcept;         // any number, integers converted
  std::optional<std::string_view> get_text() const noexcept;

  // The number held, whatever its kind; meant for code that switched on kind().
  std::uint64_t unsigned_number() const noexcept { return payload_.u; }
  std::int64_t signed_number() const noexcept { return payload_.i; }
  double double_number() const noexcept { return payload_.d; }
  // The text of a String; empty for every other kind.
  std::string_view text() const noexcept {
    if (kind_ != Kind::String) return {};
    return {size_ <= kInlineText ? payload_.small : payload_.chars, size_};
  }

  // Elements of an array or members of an object; 0 for the other kinds.
  std::size_t size() const noexcept { return kind_ >= Kind::Array ? size_ : 0; }
  bool empty() const noexcept { return size() == 0; }

  // Arrays. Appending to a value that is not an array is a broken precondition.
  std::span<Value> elements() noexcept;
  std::span<const Value> elements() const noexcept;
  void push_back(Value element);
  Value& operator[](std::size_t index);
  const Value& operator[](std::size_t index) const;

  // Objects, in ascending byte order of names.
  std::span<Member> members() noexcept;
  std::span<const Member> members() const noexcept;
  const Value* find(std::string_view name) const noexcept;
  Value* find(std::string_view name) noexcept;
  // Inserts or replaces; the value must be an object.
  Value& set(std::string_view name, Value member_value);
  bool erase(std::string_view name);

  // Same kind and same content; doubles compare by their bits, so 0.0 and -0.0
  // (which are written differently) differ.
  friend bool operator==(const Value& a, const Value& b) noexcept;

  // For the reader: takes ownership of blocks already filled in the exact size.
  static Value adopt_array(Value* elements, std::uint32_t count) noexcept;
  static Value adopt_object(Member* members, std::uint32_t count) noexcept;
  static Value* allocate_elements(std::size_t count);
  static Member* allocate_members(std::size_t count);

  static constexpr std::size_t kInlineText = 8;
  static constexpr std::size_t kMaxSize = UINT32_MAX;

 private:
  static constexpr std::uint8_t kExactCapacity = 0xFF;

  void release() noexcept;
  std::size_t capacity() const noexcept;
  void grow_elements();
  void grow_members();

  union Payload {
    std::uint64_t u;
    std::int64_t i;
    double d;
    char small[kInlineText];
    char* chars;
    Value* elements;
    Member* members;
  };
  Payload payload_;
  std::uint32_t size_ = 0;  // text length, element or member count
  Kind kind_ = Kind::Null;
  // Arrays and objects grown by push_back/set hold 2^capacity_log_ slots;
  // blocks made by the reader are exact.
  std::uint8_t capacity_log_ = kExactCapacity;
};

struct Member {
  Value name;  // always a String
  Value value;

  std::string_view key() const noexcept { return name.text(); }
  friend bool operator==(const Member& a, const Member& b) noexcept { return a.name == b.name && a.value == b.value; }
};

static_assert(sizeof(Value) == 16);
static_assert(sizeof(Member) == 32);

inline std::span<Value> Value::elements() noexcept {
  if (kind_ != Kind::Array) return {};
  return {payload_.elements, size_};
}
inline std::span<const Value> Value::elements() const noexcept {
  if (kind_ != Kind::Array) return {};
  return {payload_.elements, size_};
}
inline std::span<Member> Value::members() noexcept {
  if (kind_ != Kind::Object) return {};
  return {payload_.members, size_};
}
inline std::span<const Member> Value::members() const noexcept {
  if (kind_ != Kind::Object) return {};
  return {payload_.members, size_};
}

}  // namespace orbanite::json
