/*
 * Defines the colours of both themes and lays them over the toolkit's own style. Colours are kept
 * as premultiplied bytes; to_packed() and apply_theme() both pass them through to_float() to get
 * straight alpha. clear_color() stays premultiplied.
 */
#include "app/gui/theme.h"

namespace orbanite::gui {
namespace {

constexpr ThemeColors kDark{{45, 50, 55, 255}, {0, 0, 0, 240}, {0, 0, 0, 150}, {255, 255, 255, 255}, {220, 220, 220, 255}};
constexpr ThemeColors kLight{{225, 230, 235, 255}, {251, 251, 251, 245}, {239, 239, 239, 220}, {0, 0, 0, 255}, {96, 96, 96, 255}};

}  // namespace

const ThemeColors& theme_colors(bool dark_mode) { return dark_mode ? kDark : kLight; }

ImVec4 to_float(Rgba color) {
  // The toolkit blends with straight alpha: undo the premultiplication.
  if (color.a == 0) return ImVec4(0, 0, 0, 0);
  const float alpha = color.a / 255.0f;
  auto channel = [&](std::uint8_t value) {
    const float straight = value / 255.0f / alpha;
    // A channel may exceed its alpha, as in the light frame fill: 251 over 245 gives about 1.02,
    // held at 1.
    return straight > 1.0f ? 1.0f : straight;
  };
  return ImVec4(channel(color.r), channel(color.g), channel(color.b), alpha);
}

ImU32 to_packed(Rgba color) { return ImGui::ColorConvertFloat4ToU32(to_float(color)); }

void apply_theme(ImGuiStyle& style, bool dark_mode) {
  // Starting from a fresh style keeps nothing of the previous theme when the mode is switched.
  style = ImGuiStyle();
  if (dark_mode) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const ThemeColors& colors = theme_colors(dark_mode);
  const ImVec4 field = to_float(colors.field_background);
  style.Colors[ImGuiCol_FrameBg] = field;
  // Hovered and active fields move away from the field colour towards the text.
  const float step = dark_mode ? 0.07f : -0.07f;
  auto shade = [&](float times) {
    // The dark field's red, 45/255 or about 0.18, becomes about 0.25 when hovered and 0.32 when
    // active.
    return ImVec4(field.x + step * times, field.y + step * times, field.z + step * times, 1.0f);
  };
  style.Colors[ImGuiCol_FrameBgHovered] = shade(1);
  style.Colors[ImGuiCol_FrameBgActive] = shade(2);
  style.FrameRounding = 4.0f;
  style.WindowRounding = 8.0f;
  style.ChildRounding = 0.0f;
  style.GrabRounding = 4.0f;
  style.PopupRounding = 6.0f;
  style.FramePadding = ImVec2(8, 5);
  style.ItemSpacing = ImVec2(8, 6);
  style.WindowBorderSize = 0.0f;
}

ImVec4 clear_color() {
  // Grey 12, alpha 180/255, premultiplied: 12 * 180 / 255.
  const float alpha = 180.0f / 255.0f;
  const float grey = 12.0f / 255.0f * alpha;
  return ImVec4(grey, grey, grey, alpha);
}

}  // namespace orbanite::gui
