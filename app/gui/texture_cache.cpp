#include "app/gui/texture_cache.h"

namespace orbanite::gui {

TextureCache::~TextureCache() {
  for (auto& [name, entry] : entries_) {
    if (entry.texture) painter_.release(*entry.texture);
  }
}

std::optional<Texture> TextureCache::texture(std::string_view name, const Sha256Digest& key,
                                             const std::function<std::optional<TexturePicture>()>& make) {
  auto found = entries_.find(name);
  if (found != entries_.end() && found->second.key == key) {
    found->second.used = true;
    return found->second.texture;
  }
  if (found == entries_.end()) found = entries_.emplace(std::string(name), Entry{}).first;
  Entry& entry = found->second;
  if (entry.texture) painter_.release(*entry.texture);
  entry.texture.reset();
  entry.key = key;
  entry.used = true;
  ++made_;
  if (std::optional<TexturePicture> picture = make()) {
    entry.texture = painter_.upload(*picture);
    // The painter has its copy; the pixels may draw a secret (a seed's code).
    secure_wipe(picture->pixels.data(), picture->pixels.size());
  }
  return entry.texture;
}

void TextureCache::end_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.used) {
      if (it->second.texture) painter_.release(*it->second.texture);
      it = entries_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace orbanite::gui
