// Pictures the screens make themselves (QR codes), uploaded to the painter
// once per change of what they show and released once no frame draws them.
//
// A screen asks for a texture by name with a digest of its content: while
// the digest stays the same the texture is reused and the picture is not
// made again. A new content's picture is made off the main thread (a long
// payment code takes more than a frame's budget to encode); until it is
// ready the previous texture is shown. A texture that no frame asked for is
// released at the end of that frame, so closing a window frees its
// pictures. Only the digest of the content is kept, never the content (a
// seed phrase's code is a secret).
#pragma once

#include <cstdint>
#include <functional>
#include <future>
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

// Makes a picture on a worker thread: it must own everything it reads.
using PictureMaker = std::function<std::optional<TexturePicture>()>;

struct TextureLookup {
  std::optional<Texture> texture;  // the newest picture made, maybe of an older content
  bool current = false;            // `texture` (or its absence) is of the content asked for
  // The content asked for gives no picture (a text too long for a QR code).
  bool no_picture() const { return current && !texture; }
};

class TextureCache {
 public:
  // `wake`, when given, is called from the worker once a picture is ready,
  // so the frame that uploads it comes soon.
  explicit TextureCache(TexturePainter& painter, std::function<void()> wake = {})
      : painter_(painter), wake_(std::move(wake)) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture `name` for content of digest `key`. At most one picture per
  // name is made at a time: a content asked for meanwhile is started once
  // the running one is done (and that one is dropped unless still asked for).
  TextureLookup texture(std::string_view name, const Sha256Digest& key, PictureMaker make);

  // At the end of each frame: releases every texture the frame did not ask for.
  void end_frame();

  // Waits until no picture is being made (tests and measurements).
  void wait_pending();

  // How many textures are held, and how many pictures were started so far.
  std::size_t held() const { return entries_.size(); }
  std::size_t made() const { return made_; }

 private:
  struct Entry {
    bool has_content = false;
    Sha256Digest key{};              // of the texture held
    std::optional<Texture> texture;  // empty: none yet, or the content gave none
    bool used = false;
    // The picture being made, and for which content.
    std::future<std::optional<TexturePicture>> pending;
    Sha256Digest pending_key{};
  };
  void start(Entry& entry, const Sha256Digest& key, PictureMaker make);
  void take_finished(Entry& entry, const Sha256Digest& asked);

  TexturePainter& painter_;
  std::function<void()> wake_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::size_t made_ = 0;
};

}  // namespace orbanite::gui
