/*
 * Turns failed toolkit checks into ToolkitAssertion exceptions and forwards registered items to an
 * observer. set_item_observer stores the observer in a context, and the ItemAdd hook reads it back
 * from there. The other hooks are empty stubs the toolkit needs for linking.
 */
#include "app/gui/toolkit_build/toolkit_hooks.h"

#include <cstdio>

#include "imgui_internal.h"

namespace orbanite::gui {

thread_local constinit ImGuiContext* toolkit_context = nullptr;

void toolkit_assertion_failed(const char* expression, const char* file, int line) {
  const char* name = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/') name = p + 1;
  }
  throw ToolkitAssertion(std::string("GUI toolkit check failed: ") + expression + " (" + name + ":" +
                         std::to_string(line) + ")");
}

void set_item_observer(ImGuiContext& context, ItemObserver* observer) {
  // Only the pointer is kept, so the observer must outlive its installation; the hook casts it
  // back to ItemObserver.
  context.TestEngine = observer;
  context.TestEngineHookItems = observer != nullptr;
}

}  // namespace orbanite::gui

// The toolkit calls these four while TestEngineHookItems is set.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* context, const ImRect& bounds, ImGuiID id) {
  if (context && context->TestEngine && id != 0) {
    static_cast<orbanite::gui::ItemObserver*>(context->TestEngine)->item_added(*context, id, bounds);
  }
}
void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char*, ImGuiItemStatusFlags) {}
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
