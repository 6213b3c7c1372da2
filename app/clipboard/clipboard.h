// The system clipboard and the right-click menu of text fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite::app {

// The clipboard's text, read from the system at this moment; empty when the
// clipboard cannot be opened (no window system) or holds no text.
std::optional<std::string> read_clipboard_text();

// Hands `text` to the toolkit's copy command (the window layer puts it on
// the system clipboard).
void copy_to_clipboard(std::string_view text);

// What "📋 Coller" does to a field: the clipboard's text, when there is
// one, replaces the whole field (not inserted at the cursor).
void paste_into(std::string& field, std::optional<std::string> clipboard);
void paste_into(SecretString& field, std::optional<std::string> clipboard);

// The contents of a field's right-click menu: "📋 Coller", then
// "📋 Copier"; either closes the menu. Call between BeginPopup and EndPopup.
void paste_menu_action(std::string& field);
void paste_menu_action(SecretString& field);

// Opens the menu on a secondary click on the field drawn last.
void clipboard_context_menu(std::string& field);
void clipboard_context_menu(SecretString& field);

}  // namespace orbanite::app
