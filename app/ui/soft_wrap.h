// Soft line breaks for a multi-line field the toolkit does not wrap: the
// text is shown with the spaces where a line would overflow turned into
// '\n', byte for byte, so a cursor position in the shown text is the same
// position in the text itself. The text the user typed is kept apart and
// never carries a shown break.
#pragma once

#include <functional>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite::app::ui {

// The width of a run of text, in the field's units.
using TextWidth = std::function<float(std::string_view)>;

// `text` with the spaces at which a line longer than `width` is broken
// turned into '\n'. Line breaks of the text stay; a word wider than the
// line stands alone on its line.
SecretString soft_wrapped(std::string_view text, float width, const TextWidth& measure);

// The text after an edit the toolkit made on its shown form: the bytes the
// edit left in place are taken from the text as it was (a shown break is a
// space there), the bytes it put in from the new shown form, as typed.
// `before_shown` is soft_wrapped(before, ...).
SecretString text_after_edit(std::string_view before, std::string_view before_shown, std::string_view after_shown);

}  // namespace orbanite::app::ui
