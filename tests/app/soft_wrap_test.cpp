// The wrapped display of the restore field: breaks only where a line would
// overflow, one byte for one byte, and edits made on the wrapped form carry
// back into the text exactly as typed.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/soft_wrap.h"

namespace {

using orbanite::app::ui::soft_wrapped;
using orbanite::app::ui::text_after_edit;

// One unit per byte: a line of width 10 holds ten bytes.
float bytes_wide(std::string_view run) { return static_cast<float>(run.size()); }

std::string wrapped(std::string_view text, float width) {
  return std::string(soft_wrapped(text, width, bytes_wide).view());
}

TEST(SoftWrap, BreaksOnlyAtSpacesWhereALineWouldOverflow) {
  struct Case {
    const char* text;
    float width;
    const char* shown;
  };
  const Case cases[] = {
      {"", 10, ""},
      {"abri", 10, "abri"},
      {"abri acier", 10, "abri acier"},            // exactly fits
      {"abri acier acide", 10, "abri acier\nacide"},
      {"abri acier acide adapter", 10, "abri acier\nacide\nadapter"},
      {"anticiper abri", 5, "anticiper\nabri"},    // a word wider than the line stands alone
      {"abri\nacier abri", 10, "abri\nacier abri"},  // typed breaks stay and restart the line
      {"abri  acier", 10, "abri \nacier"},         // two spaces: the break takes the second
      {"abri acier ", 10, "abri acier\n"},         // the space after a full line: the cursor goes below
  };
  for (const Case& c : cases) {
    const std::string shown = wrapped(c.text, c.width);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_EQ(shown.size(), std::string_view(c.text).size()) << c.text;
  }
}

TEST(SoftWrap, FortyEightWordsFillSeveralLinesNoneWiderThanTheBox) {
  std::string phrase;
  for (int word = 0; word < 48; ++word) phrase += (word ? " " : "") + std::string("lampe");
  const std::string shown = wrapped(phrase, 35);  // six words and five spaces per line
  std::size_t lines = 1, line_length = 0;
  for (char c : shown) {
    if (c == '\n') {
      ++lines;
      line_length = 0;
    } else {
      EXPECT_LE(++line_length, 35u);
    }
  }
  EXPECT_EQ(lines, 8u);
}

// An edit on the shown form: what the user did, on the text as typed.
std::string after_edit(const std::string& before, float width, const std::string& after_shown) {
  const auto before_shown = soft_wrapped(before, width, bytes_wide);
  return std::string(text_after_edit(before, before_shown.view(), after_shown).view());
}

TEST(SoftWrap, EditsOnTheShownFormKeepTheTextAsTyped) {
  struct Case {
    const char* name;
    std::string before;
    std::string after_shown;  // the toolkit's text after the edit, from the shown form
    std::string text;
  };
  // "abri acier acide" is shown as "abri acier\nacide" at width 10.
  const Case cases[] = {
      {"typing at the end", "abri acier acide", "abri acier\nacide x", "abri acier acide x"},
      {"typing before the break", "abri acier acide", "abri aciers\nacide", "abri aciers acide"},
      {"typing after the break", "abri acier acide", "abri acier\nzacide", "abri acier zacide"},
      {"deleting the break joins the words", "abri acier acide", "abri acieracide", "abri acieracide"},
      {"a typed break is kept", "abri acier", "abri\nacier", "abri\nacier"},
      {"pasting a phrase into an empty field", "", "abri acier acide", "abri acier acide"},
      {"clearing the field", "abri acier acide", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(after_edit(c.before, 10, c.after_shown), c.text) << c.name;
}

}  // namespace
