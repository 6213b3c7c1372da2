#include "app/ui/router.h"

#include <algorithm>
#include <iterator>

#include "app/state/jobs.h"
#include "app/state/navigation.h"
#include "app/tasks/qr_jobs.h"
#include "app/texts/navigation_texts.h"
#include "app/ui/screen_table.h"
#include "app/ui/screens.h"
#include "imgui_internal.h"

namespace orbanite::app::ui {
namespace {

// The widest a screen's frame grows, and the room kept beside it.
constexpr float kFrameMaxWidth = 380.0f;
constexpr float kFrameSideRoom = 10.0f;
// Above and below the top bar's row.
constexpr float kTopPanelSpace = 5.0f;

// NoBringToFrontOnFocus keeps a click on a panel from raising it above the modal windows.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
// NoDecoration includes NoScrollbar, so that single bit is cleared again to let the central panel
// show its scrollbar.
constexpr ImGuiWindowFlags kScrollingPanelFlags = kPanelFlags & ~ImGuiWindowFlags_NoScrollbar;

// A frame of fill `fill`, margin and corner radius from `frame`, as tall as
// what it held on the previous frame, centred in the panel.
template <typename Content>
void framed(Screen screen, const ScreenFrame& frame, const gui::Rgba& fill, Content&& content) {
  // The screen's number enters the id, so each screen keeps its own remembered height and
  // switching screens does not start from the height of another.
  ImGui::PushID(static_cast<int>(screen));
  // Storage and key are taken before BeginChild, while the panel is still the current window;
  // inside the child the same calls would refer to the child's own storage and ids.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID height_key = ImGui::GetID("frame_height");
  const float available = ImGui::GetContentRegionAvail().x;
  // The side room counts twice: 360 points available give a frame of 340, and from 400 upwards it
  // stays at 380.
  const float width = std::max(1.0f, std::min(kFrameMaxWidth, available - 2 * kFrameSideRoom));
  // Nothing is stored the first time a screen is drawn, so its frame starts at the minimal height
  // and takes its real one on the next frame.
  const float height = storage->GetFloat(height_key, 0.0f);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (available - width) * 0.5f));

  ImGui::PushStyleColor(ImGuiCol_ChildBg, gui::to_float(fill));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, frame.radius);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.margin, frame.margin));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  const bool visible = ImGui::BeginChild("screen_frame", ImVec2(width, height > 0 ? height : 1.0f), false,
                                         ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                                             ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
  // ImGui reads these values when the child begins. Popping them before the content runs keeps the
  // screen's own child windows from inheriting the frame's padding and rounding.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  if (visible) content();
  // Measure what the content took, for the next frame's height.
  const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + frame.margin;
  ImGui::EndChild();
  // The cursor starts at the margin and ends one item spacing past the last item. With a margin of
  // 20, a spacing of 8 and 300 points of content it stands at 328, which gives 328 - 8 + 20 = 340.
  // The floor is the two margins alone.
  storage->SetFloat(height_key, std::max(used, 2 * frame.margin));
  ImGui::PopID();
}

// The most a modal window may take: what the top panel leaves above and
// below it, the centre staying in the middle of the display.
float modal_window_height(float top_height) {
  return std::max(100.0f, ImGui::GetMainViewport()->Size.y - 2 * top_height);
}

// A window centred on the display, at most as tall as the space the top
// panel leaves above and below it (taller contents scroll), so that it
// never covers the top bar.
template <typename Contents>
void modal_window(std::string_view title, float top_height, Contents&& contents, float content_width = 0) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, modal_window_height(top_height)));
  // A window sized to its contents starts with no width, and wrapped text
  // then stands a letter per line: such contents give their width.
  if (content_width > 0) ImGui::SetNextWindowContentSize(ImVec2(content_width, 0));
  // Opaque in both themes: the screen's figures must not show through a
  // secret or a payment code.
  ImGui::SetNextWindowBgAlpha(1.0f);
  const std::string name(title);
  if (ImGui::Begin(name.c_str(), nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize)) {
    contents();
  }
  ImGui::End();
}

}  // namespace

void navigation_menu(WalletApp& app, const GuiContext& gui) {
  const float width = std::max(200.0f, ImGui::GetContentRegionAvail().x);
  for (const MenuEntry& entry : menu_entries()) {
    if (entry.separator_before) ImGui::Separator();
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
    const bool chosen = button(entry.label, ImVec2(width, 0));
    ImGui::PopStyleVar();
    if (chosen) {
      // ImGui holds its own copy of the text being edited, apart from the app's fields, so this
      // call is made before the wallet is closed.
      if (entry.action == MenuAction::CloseWallet) wipe_toolkit_text_buffers();
      choose_menu_entry(app, entry, gui);
      // Acts on the popup being drawn, so this function has to be called between BeginPopup and
      // EndPopup, as top_bar does.
      ImGui::CloseCurrentPopup();
    }
  }
}

void top_bar(WalletApp& app, const Style& style, const GuiContext& gui) {
  const RowLayout row;
  const ImGuiStyle& toolkit = ImGui::GetStyle();
  const float row_height = ImGui::GetFrameHeight();
  const float row_top = ImGui::GetCursorPosY();
  // OpenPopup only marks the popup as open; BeginPopup below draws it on this and later frames.
  // Both must use the same name at the same id level.
  if (button(texts::kMenuButton, ImVec2(row_height + 6, row_height))) ImGui::OpenPopup("navigation");
  ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup("navigation")) {
    navigation_menu(app, gui);
    ImGui::EndPopup();
  }
  ImGui::SameLine();
  // The separator: a vertical line in the row.
  const ImVec2 line_at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(line_at.x, line_at.y + 2), ImVec2(line_at.x, line_at.y + row_height - 2),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  // The draw list does not move the cursor, so this item makes room for the line.
  ImGui::Dummy(ImVec2(1, row_height));
  ImGui::SameLine();
  const float left = ImGui::GetCursorPosX();

  const std::string_view toggle = app.dark_mode ? texts::kThemeToLight : texts::kThemeToDark;
  const float toggle_width = row_height + 6;
  const float right = ImGui::GetWindowContentRegionMax().x;
  // The title, centred in what the toggle leaves; cut at the edges on a
  // narrow window.
  ImGui::PushFont(style.heading());
  const ImVec2 title_size = ImGui::CalcTextSize(texts::kNetworkTitle.data(),
                                                texts::kNetworkTitle.data() + texts::kNetworkTitle.size());
  // With right at 392, a toggle of 30, a spacing of 8 and left at 60, the title has 294 points;
  // one 200 wide starts 47 points in.
  const float title_room = std::max(0.0f, right - toggle_width - toolkit.ItemSpacing.x - left);
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 title_min(origin.x + left + std::max(0.0f, (title_room - title_size.x) * 0.5f),
                         origin.y + row_top + (row_height - title_size.y) * 0.5f);
  ImGui::RenderTextClipped(title_min, ImVec2(origin.x + left + title_room, title_min.y + title_size.y),
                           texts::kNetworkTitle.data(), texts::kNetworkTitle.data() + texts::kNetworkTitle.size(),
                           &title_size);
  ImGui::PopFont();

  // The title was drawn without a layout item, so the toggle is placed absolutely. SetCursorPos
  // takes window coordinates, unlike the drawing calls above, which needed the window's origin
  // added.
  ImGui::SetCursorPos(ImVec2(right - toggle_width, row_top));
  if (button(toggle, "theme", ImVec2(toggle_width, row_height))) app.dark_mode = !app.dark_mode;
}

// The panel is 5 + the row + 5 tall (see draw_panels). The space is set on
// the cursor: a spacer item would add the toolkit's item spacing and push
// the row past the panel's lower edge.
void top_panel(WalletApp& app, const Style& style, const GuiContext& gui) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kTopPanelSpace);
  top_bar(app, style, gui);
}

void screen_router(WalletApp& app, const Style& style, const GuiContext& gui, const gui::Texture& background) {
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (background.id != nullptr) {
    draw->AddImage(background.id, origin, ImVec2(origin.x + size.x, origin.y + size.y));
  } else {
    draw->AddRectFilledMultiColor(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(20, 42, 68, 255),
                                  IM_COL32(20, 42, 68, 255), IM_COL32(5, 9, 15, 255), IM_COL32(5, 9, 15, 255));
  }
  const ScreenRow& screen = screen_row(app.screen);
  ImGui::Dummy(ImVec2(0, size.y * screen.frame.top_factor));
  framed(app.screen, screen.frame, style.colors.frame_fill, [&] { screen.draw(app, style, gui); });
  space(10);
}

void draw_panels(WalletApp& app, const Style& style, const GuiContext& gui, const gui::Texture& background) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float top_height = std::max(20.0f, ImGui::GetFrameHeight() + 2 * kTopPanelSpace);

  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, top_height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  if (ImGui::Begin("##top_panel", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar)) {
    top_panel(app, style, gui);
    const ImVec2 at = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + top_height - 1),
                                        ImVec2(at.x + viewport->Size.x, at.y + top_height - 1),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
  }
  ImGui::End();
  ImGui::PopStyleVar(2);

  ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + top_height));
  ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, std::max(1.0f, viewport->Size.y - top_height)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
  // The central panel scrolls: at the smallest window size a screen's lower
  // buttons and status texts must stay reachable.
  const bool open = ImGui::Begin("##central_panel", nullptr, kScrollingPanelFlags);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  if (open) screen_router(app, style, gui, background);
  ImGui::End();

  if (app.screen == Screen::Settings && app.session.show_seed_window) {
    modal_window(texts::kSecretSeedWindowTitle, top_height, [&] { secret_seed_window(app, style); }, qr_window_width());
  }
  if (app.session.show_payment_qr) {
    modal_window(texts::kPaymentQrWindowTitle, top_height, [&] {
      const ImGuiStyle& toolkit = ImGui::GetStyle();
      const float contents =
          modal_window_height(top_height) - ImGui::GetFrameHeight() - 2 * toolkit.WindowPadding.y;
      if (auto save = payment_qr_window(app, style, contents)) {
        start_job(app, JobSlot::kQrFile,
                  save_payment_qr_job(std::move(save->payment_code), std::move(save->default_file_name), app.ui_sender));
      }
    }, qr_window_width());
  }
}

}  // namespace orbanite::app::ui
