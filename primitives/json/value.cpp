/*
 * Stores generic JSON values as a kind, a size and a payload: scalars and short texts sit in the
 * payload itself, while longer texts, arrays and objects live in a heap block that the value owns.
 * Copies duplicate the whole tree, and moves hand the block over and leave the source null. Object
 * members are kept sorted by key, which lookup, insertion, removal and comparison all depend on.
 * Insertion grows a full block to a power of two, and release() gives the block back. Kind, size
 * and payload must change together, because the size alone tells an inline text from an allocated
 * one.
 */
#include "primitives/json/value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "primitives/precondition.h"

namespace orbanite::json {
namespace {

char* allocate_chars(std::size_t size) { return static_cast<char*>(::operator new(size)); }

}  // namespace

Value::Value(std::string_view text) : kind_(Kind::String) {
  // Checked before the cast below, which would otherwise cut the size down to 32 bits.
  require(text.size() <= kMaxSize, "json text longer than 4 GiB");
  size_ = static_cast<std::uint32_t>(text.size());
  // No flag records where the text went; the copy constructor and release() repeat this
  // comparison, so all of them must use the same limit.
  if (text.size() <= kInlineText) {
    payload_.u = 0;
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(payload_.small, text.data(), text.size());
  } else {
    payload_.chars = allocate_chars(text.size());
    std::memcpy(payload_.chars, text.data(), text.size());
  }
}

Value Value::array() {
  Value value;
  value.kind_ = Kind::Array;
  value.payload_.elements = nullptr;
  return value;
}

Value Value::object() {
  Value value;
  value.kind_ = Kind::Object;
  value.payload_.members = nullptr;
  return value;
}

// Gives raw memory with no values in it. Slots must be filled with placement new, and the block
// must be freed with ::operator delete after its values are destroyed.
Value* Value::allocate_elements(std::size_t count) {
  return static_cast<Value*>(::operator new(count * sizeof(Value)));
}

Member* Value::allocate_members(std::size_t count) {
  return static_cast<Member*>(::operator new(count * sizeof(Member)));
}

// Takes ownership of the block without copying. It must come from allocate_elements() or be null,
// and hold `count` constructed values, because release() destroys that many and frees it.
Value Value::adopt_array(Value* elements, std::uint32_t count) noexcept {
  Value value;
  value.kind_ = Kind::Array;
  value.payload_.elements = elements;
  value.size_ = count;
  return value;
}

// As adopt_array(), and the members must also be sorted by key without repeats: nothing is sorted
// here, and find() searches by halves.
Value Value::adopt_object(Member* members, std::uint32_t count) noexcept {
  Value value;
  value.kind_ = Kind::Object;
  value.payload_.members = members;
  value.size_ = count;
  return value;
}

// Copying the payload first completes scalars and inline texts; the heap kinds then replace the
// shared pointer with a block of their own. That block holds exactly size_ entries, so the other
// value's spare capacity is not taken over.
Value::Value(const Value& other) : payload_(other.payload_), size_(other.size_), kind_(other.kind_) {
  switch (kind_) {
    case Kind::String:
      if (size_ > kInlineText) {
        payload_.chars = allocate_chars(size_);
        std::memcpy(payload_.chars, other.payload_.chars, size_);
      }
      break;
    case Kind::Array: {
      payload_.elements = size_ == 0 ? nullptr : allocate_elements(size_);
      std::uint32_t done = 0;
      // The destructor does not run for a value whose constructor throws, so the copies made so
      // far and the block are cleaned up here before the exception goes on.
      try {
        for (; done < size_; ++done) new (&payload_.elements[done]) Value(other.payload_.elements[done]);
      } catch (...) {
        for (std::uint32_t i = 0; i < done; ++i) payload_.elements[i].~Value();
        ::operator delete(payload_.elements);
        throw;
      }
      break;
    }
    case Kind::Object: {
      payload_.members = size_ == 0 ? nullptr : allocate_members(size_);
      std::uint32_t done = 0;
      try {
        for (; done < size_; ++done) new (&payload_.members[done]) Member(other.payload_.members[done]);
      } catch (...) {
        for (std::uint32_t i = 0; i < done; ++i) payload_.members[i].~Member();
        ::operator delete(payload_.members);
        throw;
      }
      break;
    }
    default:
      break;
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    // The copy is finished before anything is replaced, so an exception leaves this value
    // unchanged, and `other` may be a part of it.
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // Take `other` over before releasing: it may live inside this value
    // (`value = std::move(value[0])`), and releasing would free it.
    Payload payload = other.payload_;
    std::uint32_t size = other.size_;
    Kind kind = other.kind_;
    std::uint8_t capacity_log = other.capacity_log_;
    // Once null, `other` no longer owns the block, and its destructor will not free it a second
    // time.
    other.kind_ = Kind::Null;
    other.size_ = 0;
    // Relies on the order of Kind: the kinds that can own memory start at String.
    if (kind_ >= Kind::String) release();
    payload_ = payload;
    size_ = size;
    kind_ = kind;
    capacity_log_ = capacity_log;
  }
  return *this;
}

void Value::release() noexcept {
  switch (kind_) {
    case Kind::String:
      if (size_ > kInlineText) ::operator delete(payload_.chars);
      break;
    case Kind::Array:
      for (std::uint32_t i = 0; i < size_; ++i) payload_.elements[i].~Value();
      ::operator delete(payload_.elements);
      break;
    case Kind::Object:
      for (std::uint32_t i = 0; i < size_; ++i) payload_.members[i].~Member();
      ::operator delete(payload_.members);
      break;
    default:
      break;
  }
  // Back to null, so that a second release does nothing.
  kind_ = Kind::Null;
  size_ = 0;
}

std::optional<bool> Value::get_bool() const noexcept {
  if (kind_ != Kind::Bool) return std::nullopt;
  return payload_.u != 0;
}

std::optional<std::uint64_t> Value::get_u64() const noexcept {
  if (kind_ != Kind::Unsigned) return std::nullopt;
  return payload_.u;
}

// Unsigned numbers are accepted as long as they fit: 9223372036854775807 is returned,
// 9223372036854775808 gives nothing.
std::optional<std::int64_t> Value::get_i64() const noexcept {
  if (kind_ == Kind::Signed) return payload_.i;
  if (kind_ == Kind::Unsigned && payload_.u <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(payload_.u);
  }
  return std::nullopt;
}

std::optional<double> Value::get_f64() const noexcept {
  switch (kind_) {
    case Kind::Unsigned:
      return static_cast<double>(payload_.u);
    case Kind::Signed:
      return static_cast<double>(payload_.i);
    case Kind::Double:
      return payload_.d;
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> Value::get_text() const noexcept {
  if (kind_ != Kind::String) return std::nullopt;
  return text();
}

// An exact block counts as full at its current size, so the next insertion reallocates. Otherwise
// the power of two is stored as its exponent: 3 means 8 slots.
std::size_t Value::capacity() const noexcept {
  if (capacity_log_ == kExactCapacity) return size_;
  return std::size_t{1} << capacity_log_;
}

void Value::grow_elements() {
  require(size_ < kMaxSize, "json array longer than 2^32 elements");
  // The smallest power of two with room for one more: size 0 gives 1, 4 gives 8, and an exact
  // block of 5 also gives 8. The sum is made in std::size_t so that it cannot wrap at 32 bits.
  std::size_t wanted = std::bit_ceil(std::size_t{size_} + 1);
  Value* block = allocate_elements(wanted);
  for (std::uint32_t i = 0; i < size_; ++i) {
    new (&block[i]) Value(std::move(payload_.elements[i]));
    payload_.elements[i].~Value();
  }
  ::operator delete(payload_.elements);
  payload_.elements = block;
  capacity_log_ = static_cast<std::uint8_t>(std::countr_zero(wanted));
}

void Value::grow_members() {
  require(size_ < kMaxSize, "json object larger than 2^32 members");
  std::size_t wanted = std::bit_ceil(std::size_t{size_} + 1);
  Member* block = allocate_members(wanted);
  for (std::uint32_t i = 0; i < size_; ++i) {
    new (&block[i]) Member(std::move(payload_.members[i]));
    payload_.members[i].~Member();
  }
  ::operator delete(payload_.members);
  payload_.members = block;
  capacity_log_ = static_cast<std::uint8_t>(std::countr_zero(wanted));
}

// The element is taken by value, so it is already separate when growing frees the old block, even
// if it was copied from this same array.
void Value::push_back(Value element) {
  require(kind_ == Kind::Array, "push_back on a json value that is not an array");
  if (size_ == capacity()) grow_elements();
  new (&payload_.elements[size_]) Value(std::move(element));
  ++size_;
}

Value& Value::operator[](std::size_t index) {
  require(kind_ == Kind::Array && index < size_, "json array index out of range");
  return payload_.elements[index];
}

const Value& Value::operator[](std::size_t index) const {
  require(kind_ == Kind::Array && index < size_, "json array index out of range");
  return payload_.elements[index];
}

namespace {

// Finds the first member whose key is not less than `name`: its place if present, otherwise where
// it belongs. The result may be `end`, so callers test that before the key.
const Member* find_slot(const Member* begin, const Member* end, std::string_view name) {
  return std::lower_bound(begin, end, name,
                          [](const Member& member, std::string_view wanted) { return member.key() < wanted; });
}

}  // namespace

const Value* Value::find(std::string_view name) const noexcept {
  if (kind_ != Kind::Object) return nullptr;
  const Member* end = payload_.members + size_;
  const Member* found = find_slot(payload_.members, end, name);
  if (found == end || found->key() != name) return nullptr;
  return &found->value;
}

Value* Value::find(std::string_view name) noexcept {
  return const_cast<Value*>(static_cast<const Value&>(*this).find(name));
}

Value& Value::set(std::string_view name, Value member_value) {
  require(kind_ == Kind::Object, "set on a json value that is not an object");
  // Kept as an index because growing moves the members and would leave a pointer dangling.
  std::size_t at = static_cast<std::size_t>(find_slot(payload_.members, payload_.members + size_, name) - payload_.members);
  if (at < size_ && payload_.members[at].key() == name) {
    payload_.members[at].value = std::move(member_value);
    return payload_.members[at].value;
  }
  // Built before growing: `name` may view a key inside this object, and growing frees the block
  // that key lives in.
  Member inserted{Value(name), std::move(member_value)};
  if (size_ == capacity()) grow_members();
  Member* members = payload_.members;
  new (&members[size_]) Member(std::move(inserted));
  // Swaps the new last member down to its place. Adding b to a, c puts it in slot 2, and one swap
  // with slot 1 gives a, b, c.
  for (std::size_t i = size_; i > at; --i) std::swap(members[i], members[i - 1]);
  ++size_;
  return members[at].value;
}

bool Value::erase(std::string_view name) {
  if (kind_ != Kind::Object) return false;
  Member* members = payload_.members;
  std::size_t at = static_cast<std::size_t>(find_slot(members, members + size_, name) - members);
  if (at >= size_ || members[at].key() != name) return false;
  // Swaps the doomed member to the end and keeps the order of the rest: erasing a from a, b, c
  // gives b, c, a, and the last is then destroyed.
  for (std::size_t i = at; i + 1 < size_; ++i) std::swap(members[i], members[i + 1]);
  members[size_ - 1].~Member();
  --size_;
  // An exact block now has one slot more than capacity() says; that only
  // makes the next insertion reallocate.
  return true;
}

// Kinds must match first, so the integer 1 and the double 1.0 are not equal.
bool operator==(const Value& a, const Value& b) noexcept {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
    case Kind::Unsigned:
    case Kind::Signed:
    case Kind::Double:
      // Doubles are compared by their bits: 0.0 and -0.0 differ, and a NaN equals one with the
      // same bits.
      return a.payload_.u == b.payload_.u;
    case Kind::String:
      return a.text() == b.text();
    case Kind::Array: {
      if (a.size_ != b.size_) return false;
      for (std::uint32_t i = 0; i < a.size_; ++i) {
        if (!(a.payload_.elements[i] == b.payload_.elements[i])) return false;
      }
      return true;
    }
    case Kind::Object: {
      if (a.size_ != b.size_) return false;
      // Comparing position by position is enough because members are sorted; the order of
      // insertion does not matter.
      for (std::uint32_t i = 0; i < a.size_; ++i) {
        if (!(a.payload_.members[i] == b.payload_.members[i])) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace orbanite::json
