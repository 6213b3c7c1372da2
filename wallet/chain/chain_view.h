// The local chain as the scans see it: an immutable snapshot of the block
// list, made of shared append-only segments. Taking a snapshot copies a few
// pointers; the entries themselves are parsed once, when they are read from
// the chain file or downloaded, and shared by every scan and builder that
// holds the snapshot, without any lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "wallet/chain/block_entry.h"

namespace orbanite {

using ChainSegment = std::shared_ptr<const std::vector<BlockEntry>>;

class ChainView {
 public:
  ChainView() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const ChainSegment> segments() const { return segments_; }

  // Calls `visit(entry)` for every entry, in list order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    for (const ChainSegment& segment : segments_)
      for (const BlockEntry& entry : *segment) visit(entry);
  }

  // The largest height of the L1 entries and the largest micro index of the
  // L2 entries (0 when there are none): what the sync sends the node.
  std::uint64_t highest_l1_height() const { return highest_l1_height_; }
  std::uint64_t highest_micro_index() const { return highest_micro_index_; }
  // The largest height over every entry, L1 and L2 alike.
  std::uint64_t highest_height() const { return highest_height_; }

  // A new view with `entries` after this one's; this one is unchanged.
  ChainView appended(std::vector<BlockEntry> entries) const;

  // The whole list as compact JSON: exactly what writing every entry with
  // write_json_array gives, and what the chain file holds.
  std::string to_json() const;

 private:
  std::vector<ChainSegment> segments_;
  std::size_t size_ = 0;
  std::uint64_t highest_l1_height_ = 0;
  std::uint64_t highest_micro_index_ = 0;
  std::uint64_t highest_height_ = 0;
};

}  // namespace orbanite
