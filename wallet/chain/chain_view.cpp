/*
 * Extends a view by sharing its existing segments and adding one more, and writes the whole list
 * as JSON by walking the segments in order.
 */
#include "wallet/chain/chain_view.h"

#include <algorithm>

#include "primitives/json/writer.h"

namespace orbanite {

ChainView ChainView::appended(std::vector<BlockEntry> entries) const {
  ChainView view = *this;
  if (entries.empty()) return view;
  for (const BlockEntry& entry : entries) {
    if (entry.is_l2()) {
      view.highest_micro_index_ = std::max(view.highest_micro_index_, entry.micro_index());
    } else {
      view.highest_l1_height_ = std::max(view.highest_l1_height_, entry.height());
    }
    view.highest_height_ = std::max(view.highest_height_, entry.height());
  }
  view.size_ += entries.size();
  // Comes after the maxima and the size, which still read `entries` before it is moved away. Only
  // segment pointers were copied, so older views keep their own list.
  view.segments_.push_back(std::make_shared<const std::vector<BlockEntry>>(std::move(entries)));
  return view;
}

std::string ChainView::to_json() const {
  json::Writer out;
  out.begin_array();
  for_each([&](const BlockEntry& entry) { json::write_value(out, entry.json()); });
  out.end_array();
  return std::move(out).finish();
}

}  // namespace orbanite
