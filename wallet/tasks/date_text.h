// The date of a block entry as the history and the inbox show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbanite {

inline constexpr std::string_view kPendingDateText = "En attente";

// "En attente" below 1; else the local date and time of that many Unix
// seconds, "%d/%m/%Y %H:%M". A date after the year 262143 shows as the epoch.
std::string block_date_text(std::int64_t timestamp);

// "MicroBloc #{}" for an L2 entry with a non-zero micro index, else "Bloc #{}"
// with its height.
std::string block_label_text(bool is_l2, std::uint64_t micro_index, std::uint64_t height);

}  // namespace orbanite
