// Hooks into the GUI toolkit: its assertions become exceptions, and an
// observer can watch every item the toolkit registers (the id checker).
#pragma once

#include <stdexcept>
#include <string>

#include "imgui.h"

struct ImRect;

namespace orbanite::gui {

// A toolkit invariant was broken (unbalanced Begin/End or Push/Pop, an item
// without id at the root of a window, ...).
class ToolkitAssertion : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Sees every item with an id that the toolkit adds while it is installed.
class ItemObserver {
 public:
  virtual ~ItemObserver() = default;
  virtual void item_added(ImGuiContext& context, ImGuiID id, const ImRect& bounds) = 0;
};

// Installs (or, with nullptr, removes) the observer of the given context.
void set_item_observer(ImGuiContext& context, ItemObserver* observer);

}  // namespace orbanite::gui
