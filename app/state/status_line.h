// The one-line status every screen shows under its controls, with what it
// reports: an operation's success or failure as the operation gave it, or
// nothing known (a screen's own progress and refusal texts). The screens
// colour an outcome by its kind, never by reading the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace orbanite::app {

enum class StatusKind : std::uint8_t { kUnknown, kSuccess, kFailure };

class StatusLine {
 public:
  StatusLine() = default;

  static StatusLine success(std::string text) { return StatusLine(std::move(text), StatusKind::kSuccess); }
  static StatusLine failure(std::string text) { return StatusLine(std::move(text), StatusKind::kFailure); }

  // A text written as it stands carries no outcome.
  StatusLine& operator=(std::string text) { return replace(std::move(text), StatusKind::kUnknown); }
  StatusLine& operator=(std::string_view text) { return *this = std::string(text); }
  StatusLine& operator=(const char* text) { return *this = std::string(text); }
  // Taking another line takes its kind; either way the line counts as set.
  StatusLine(const StatusLine&) = default;
  StatusLine(StatusLine&&) noexcept = default;
  StatusLine& operator=(const StatusLine& other) { return replace(other.text_, other.kind_); }
  StatusLine& operator=(StatusLine&& other) noexcept { return replace(std::move(other.text_), other.kind_); }

  // Extends the text; the kind stays.
  StatusLine& operator+=(std::string_view more) {
    text_ += more;
    in_view_ = false;
    return *this;
  }
  void clear() { replace(std::string(), StatusKind::kUnknown); }

  const std::string& text() const { return text_; }
  StatusKind kind() const { return kind_; }
  // False from each time the line is set (also to the text it held) until
  // the screen showing it has brought it into view, or given up doing so.
  bool in_view() const { return in_view_; }
  void mark_in_view() { in_view_ = true; }

  bool empty() const { return text_.empty(); }
  bool starts_with(std::string_view prefix) const { return text_.starts_with(prefix); }
  std::size_t find(std::string_view wanted) const { return text_.find(wanted); }
  operator std::string_view() const { return text_; }
  operator const std::string&() const { return text_; }

  friend bool operator==(const StatusLine& line, std::string_view text) { return line.text_ == text; }
  friend std::ostream& operator<<(std::ostream& out, const StatusLine& line);

 private:
  StatusLine(std::string text, StatusKind kind) : text_(std::move(text)), kind_(kind), in_view_(false) {}
  StatusLine& replace(std::string text, StatusKind kind) {
    text_ = std::move(text);
    kind_ = kind;
    in_view_ = false;
    return *this;
  }

  std::string text_;
  StatusKind kind_ = StatusKind::kUnknown;
  bool in_view_ = true;
};

}  // namespace orbanite::app
