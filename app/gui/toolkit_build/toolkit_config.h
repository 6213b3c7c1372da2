// Build configuration of the GUI toolkit, seen by the toolkit and by every
// file that includes it.
#pragma once

// 32-bit characters: the interface's emoji lie above U+FFFF.
#define IMGUI_USE_WCHAR32
#define IMGUI_ENABLE_FREETYPE
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS
// Item hooks: they stay off unless a checker switches them on (the id
// checker of the tests).
#define IMGUI_ENABLE_TEST_ENGINE

struct ImGuiContext;
namespace orbanite::gui {
// The toolkit's current context, one per thread: a font atlas is built on a
// thread of its own while the main thread draws, and the toolkit's
// allocator counts into the current context. constinit spares each of the
// toolkit's many reads a check for a dynamic initialiser.
extern thread_local constinit ImGuiContext* toolkit_context;
// Called for a failed toolkit assertion; throws ToolkitAssertion (toolkit_hooks.h).
[[noreturn]] void toolkit_assertion_failed(const char* expression, const char* file, int line);
}  // namespace orbanite::gui
#define GImGui ::orbanite::gui::toolkit_context

// A broken toolkit invariant throws instead of aborting: the frame loop
// recovers the toolkit's stacks and goes on, and the tests fail on it.
#define IM_ASSERT(expression) \
  ((expression) ? (void)0 : ::orbanite::gui::toolkit_assertion_failed(#expression, __FILE__, __LINE__))
