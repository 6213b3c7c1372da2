// Pictures the screens make themselves (QR codes), uploaded to the painter
// once per change of what they show and released once no frame draws them.
//
// A screen asks for a texture by name with a digest of its content: while
// the digest stays the same the texture is reused and the picture is not
// made again. A texture that no frame asked for is released at the end of
// that frame, so closing a window frees its pictures. Only the digest of the
// content is kept, never the content (a seed phrase's code is a secret).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui/app_hooks.h"
#include "primitives/common/hash.h"

namespace orbanite::gui {

// RGBA pixels, rows top-down, with linear filtering and clamped edges.
struct TexturePicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// The painter side: the OpenGL uploader of the shell, or a stand-in.
class TexturePainter {
 public:
  virtual ~TexturePainter() = default;
  virtual Texture upload(const TexturePicture& picture) = 0;
  virtual void release(const Texture& texture) = 0;
};

class TextureCache {
 public:
  explicit TextureCache(TexturePainter& painter) : painter_(painter) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture `name` for content of digest `key`: the one already made
  // when the key is the same, else `make` is called and its picture
  // uploaded (the old one released). Empty when `make` gives nothing.
  std::optional<Texture> texture(std::string_view name, const Sha256Digest& key,
                                 const std::function<std::optional<TexturePicture>()>& make);

  // At the end of each frame: releases every texture the frame did not ask for.
  void end_frame();

  // How many textures are held, and how many pictures were made so far.
  std::size_t held() const { return entries_.size(); }
  std::size_t made() const { return made_; }

 private:
  struct Entry {
    Sha256Digest key{};
    std::optional<Texture> texture;  // empty: the content gave no picture
    bool used = false;
  };
  TexturePainter& painter_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::size_t made_ = 0;
};

}  // namespace orbanite::gui
