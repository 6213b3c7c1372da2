/*
 * Moves text between the system clipboard and text fields, through a right-click menu. The context
 * menu functions open the popup and let paste_menu_action draw its two entries; the chosen one
 * then reads the clipboard into the field or copies the field out. Plain and secret fields share
 * this path and differ in how the old content is replaced.
 */
#include "app/clipboard/clipboard.h"

#include <SDL.h>

#include "app/texts/qr_texts.h"
#include "app/ui/widgets.h"
#include "imgui.h"

namespace orbanite::app {
namespace {

// ImGui hashes this with the current ID stack, so fields in one window need different ID scopes to
// get separate menus.
constexpr const char* kMenuId = "clipboard_menu";

// Both menu entries; true on the one that was chosen.
struct MenuChoice {
  bool paste = false;
  bool copy = false;
};

MenuChoice draw_menu() {
  MenuChoice choice;
  choice.paste = ui::menu_button(texts::kClipboardPaste);
  choice.copy = ui::menu_button(texts::kClipboardCopy);
  if (choice.paste || choice.copy) ImGui::CloseCurrentPopup();
  return choice;
}

}  // namespace

std::optional<std::string> read_clipboard_text() {
  // Without the video subsystem there is no clipboard to open.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::nullopt;
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string copied(text);
  SDL_free(text);
  // SDL reports a failed read as an empty string too; either way the field keeps its content on a
  // paste.
  if (copied.empty()) return std::nullopt;
  return copied;
}

void copy_to_clipboard(std::string_view text) {
  // A string_view need not end in a null character, which the toolkit's call requires.
  const std::string terminated(text);
  ImGui::SetClipboardText(terminated.c_str());
}

void paste_into(std::string& field, std::optional<std::string> clipboard) {
  if (clipboard) field = std::move(*clipboard);
}

void paste_into(SecretString& field, std::optional<std::string> clipboard) {
  if (!clipboard) return;
  // Wiped first, since the assignment may release the old buffer without clearing it.
  field.wipe();
  field.mutable_str() = std::move(*clipboard);
}

void paste_menu_action(std::string& field) {
  const MenuChoice choice = draw_menu();
  if (choice.paste) paste_into(field, read_clipboard_text());
  if (choice.copy) copy_to_clipboard(field);
}

void paste_menu_action(SecretString& field) {
  const MenuChoice choice = draw_menu();
  if (choice.paste) paste_into(field, read_clipboard_text());
  if (choice.copy) copy_to_clipboard(field.view());
}

void clipboard_context_menu(std::string& field) {
  if (ImGui::BeginPopupContextItem(kMenuId)) {
    paste_menu_action(field);
    ImGui::EndPopup();
  }
}

void clipboard_context_menu(SecretString& field) {
  if (ImGui::BeginPopupContextItem(kMenuId)) {
    paste_menu_action(field);
    ImGui::EndPopup();
  }
}

}  // namespace orbanite::app
