/*
 * Turns a block entry's timestamp and position into French display texts; a timestamp below 1, or
 * one the C library cannot convert, becomes the pending text.
 */
#include "wallet/tasks/date_text.h"

#include <ctime>

namespace orbanite {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March so that the leap day falls last: 1970-01-01 becomes year 1969,
  // era 4, day 135080 of that era, and 584388 + 135080 - 719468 = 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The first second of the year 262144: the calendar range ends before it.
constexpr std::int64_t kCalendarEnd = days_from_civil(262144, 1, 1) * 86400;

}  // namespace

std::string block_date_text(std::int64_t timestamp) {
  if (timestamp < 1) return std::string(kPendingDateText);
  const std::time_t seconds = timestamp >= kCalendarEnd ? 0 : static_cast<std::time_t>(timestamp);
  std::tm local{};
  if (!::localtime_r(&seconds, &local)) return std::string(kPendingDateText);
  char text[64];
  // Six-digit years still fit: "31/12/262143 23:59" takes 18 of the 64 characters.
  const std::size_t size = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
  return std::string(text, size);
}

std::string block_label_text(bool is_l2, std::uint64_t micro_index, std::uint64_t height) {
  if (is_l2 && micro_index != 0) return "MicroBloc #" + std::to_string(micro_index);
  return "Bloc #" + std::to_string(height);
}

}  // namespace orbanite
