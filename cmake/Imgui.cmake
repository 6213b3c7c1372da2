# Dear ImGui, compiled from Debian's source package (fetched into
# third_party/imgui/ by tools/fetch-imgui.sh) with 32-bit characters, so that
# emoji above U+FFFF have glyphs, and with the FreeType rasteriser. The SDL2
# and OpenGL 3 backends come from the same source.
set(ORBANITE_IMGUI_DIR ${PROJECT_SOURCE_DIR}/third_party/imgui)
if(NOT EXISTS ${ORBANITE_IMGUI_DIR}/imgui.h)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/fetch-imgui.sh RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0 OR NOT EXISTS ${ORBANITE_IMGUI_DIR}/imgui.h)
    message(FATAL_ERROR "Dear ImGui source missing: run tools/fetch-imgui.sh")
  endif()
endif()

find_package(Freetype REQUIRED)
find_package(SDL2 REQUIRED)

# The toolkit hooks (assertion handler, item observer) live beside the
# configuration header; their file ends in .cc so the app/ glob leaves it to
# this library, which references it.
add_library(orbanite_imgui STATIC
  ${ORBANITE_IMGUI_DIR}/imgui.cpp
  ${ORBANITE_IMGUI_DIR}/imgui_draw.cpp
  ${ORBANITE_IMGUI_DIR}/imgui_tables.cpp
  ${ORBANITE_IMGUI_DIR}/imgui_widgets.cpp
  ${ORBANITE_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp
  ${ORBANITE_IMGUI_DIR}/backends/imgui_impl_sdl.cpp
  ${ORBANITE_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
  ${PROJECT_SOURCE_DIR}/app/gui/toolkit_build/toolkit_hooks.cc)
target_include_directories(orbanite_imgui SYSTEM PUBLIC
  ${ORBANITE_IMGUI_DIR} ${ORBANITE_IMGUI_DIR}/backends ${ORBANITE_IMGUI_DIR}/misc/freetype)
target_include_directories(orbanite_imgui PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(orbanite_imgui PUBLIC
  IMGUI_USER_CONFIG="app/gui/toolkit_build/toolkit_config.h")
target_link_libraries(orbanite_imgui PUBLIC Freetype::Freetype SDL2::SDL2 ${CMAKE_DL_LIBS})
# Third-party code: its own warnings are not ours to fix.
target_compile_options(orbanite_imgui PRIVATE -w)
# Its OpenGL loader indexes one past a table on purpose: the sanitizer build
# would stop there, so the toolkit itself is compiled without sanitizers.
if(ORBANITE_SANITIZE)
  target_compile_options(orbanite_imgui PRIVATE -fno-sanitize=all)
endif()
