// The thirteen screens, numbered from 0 without gaps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orbanite::app {

enum class Screen : std::uint8_t {
  VaultPicker = 0,
  Welcome = 1,
  Unlock = 2,
  Dashboard = 3,
  Dex = 4,
  History = 5,
  Settings = 6,
  Send = 7,
  Lottery = 8,
  Messages = 9,
  Sequencers = 10,
  Bridge = 11,
  NameRegistry = 12,
};

inline constexpr std::size_t kScreenCount = static_cast<std::size_t>(Screen::NameRegistry) + 1;

// Every screen in number order. What each one draws, its frame and its menu
// entry are registered in app/ui/screen_table.cpp.
inline constexpr auto kAllScreens = [] {
  std::array<Screen, kScreenCount> screens{};
  for (std::size_t number = 0; number < kScreenCount; ++number) screens[number] = static_cast<Screen>(number);
  return screens;
}();

}  // namespace orbanite::app
