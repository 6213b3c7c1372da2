/*
 * Keeps one entry per texture name and takes each from request, through a worker, to upload.
 * texture() first collects a finished picture, then compares digests, and starts a worker only
 * when none is pending. Workers use just their own copies of the maker and the wake callback;
 * entries and painter calls stay on the calling thread. end_frame() must come after the frame's
 * texture() calls, because it drops unmarked entries and clears the marks.
 */
#include "app/gui/texture_cache.h"

#include <chrono>
#include <utility>

namespace orbanite::gui {
namespace {

void wipe(TexturePicture& picture) { secure_wipe(picture.pixels.data(), picture.pixels.size()); }

}  // namespace

TextureCache::~TextureCache() {
  for (auto& [name, entry] : entries_) {
    if (entry.pending.valid()) entry.pending.wait();
    if (entry.texture) painter_.release(*entry.texture);
  }
}

void TextureCache::start(Entry& entry, const Sha256Digest& key, PictureMaker make) {
  entry.pending_key = key;
  ++made_;
  entry.pending = std::async(std::launch::async, [make = std::move(make), wake = wake_]() {
    std::optional<TexturePicture> picture;
    try {
      picture = make();
    } catch (...) {
      picture.reset();  // no picture for this content
    }
    if (wake) wake();
    return picture;
  });
}

void TextureCache::take_finished(Entry& entry, const Sha256Digest& asked) {
  if (!entry.pending.valid() ||
      entry.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  // get() leaves the future invalid, which lets texture() start the next picture for this name.
  std::optional<TexturePicture> picture = entry.pending.get();
  if (entry.pending_key != asked) {
    if (picture) wipe(*picture);  // of a content no longer shown
    return;
  }
  if (entry.texture) painter_.release(*entry.texture);
  entry.texture.reset();
  entry.key = asked;
  // Set even when the maker gave no picture, so a content that cannot be drawn is not tried again
  // on every frame.
  entry.has_content = true;
  if (picture) {
    entry.texture = painter_.upload(*picture);
    // The painter has its copy; the pixels may draw a secret (a seed's code).
    wipe(*picture);
  }
}

TextureLookup TextureCache::texture(std::string_view name, const Sha256Digest& key, PictureMaker make) {
  auto found = entries_.find(name);
  if (found == entries_.end()) found = entries_.emplace(std::string(name), Entry{}).first;
  Entry& entry = found->second;
  entry.used = true;
  take_finished(entry, key);
  if (entry.has_content && entry.key == key) return TextureLookup{entry.texture, true};
  if (!entry.pending.valid()) start(entry, key, std::move(make));
  return TextureLookup{entry.texture, false};
}

void TextureCache::end_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    if (!entry.used) {
      if (entry.pending.valid()) entry.pending.wait();
      if (entry.texture) painter_.release(*entry.texture);
      it = entries_.erase(it);
    } else {
      entry.used = false;
      ++it;
    }
  }
}

void TextureCache::wait_pending() {
  for (auto& [name, entry] : entries_) {
    if (entry.pending.valid()) entry.pending.wait();
  }
}

}  // namespace orbanite::gui
