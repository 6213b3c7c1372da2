// "{wallet}_chain.json": one compact JSON array of block entries, in the
// order they were received, byte for byte what write_json_array of the whole
// list gives.
//
// It grows by appending: k new entries write O(k) bytes over the closing
// bracket (",e1,...,ek]"), then the file is flushed. A crash in the middle
// leaves the earlier entries followed by a torn tail; the next load keeps
// every complete entry and cuts the file back to them, closed again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "wallet/chain/chain_view.h"
#include "wallet/files/file_stamp.h"

namespace orbanite {

// What the process knows of the file behind a view.
struct ChainFileState {
  // The file holds exactly the view's compact text, so entries can be
  // appended in place. False for a missing, unreadable, foreign or
  // not-canonical file, or after a failed write: the next append then
  // rewrites the whole file.
  bool in_step = false;
  // The file as last seen, to notice a change made by someone else.
  FileStamp stamp;
};

struct LoadedChain {
  ChainView view;
  ChainFileState file;
  bool repaired = false;  // a torn tail was cut off
};

// The list in the file: empty when the file is missing, cannot be read, or
// is not a JSON array of entries. A list whose tail is torn (an append cut
// short, or anything else after the last complete entry) keeps its complete
// entries, and the file is cut back to them. threads as parallel_for.
LoadedChain load_chain_file(const std::filesystem::path& path, unsigned threads = 0);

// True when the file is still the one last seen in `state` (same file, size
// and modification time), so the list held for it is still its list.
bool chain_file_unchanged(const std::filesystem::path& path, const ChainFileState& state);

// Writes `added`, the entries that `after` ends with, to the file: appended
// in place when the file is in step, else the whole of `after` through the
// atomic writer. Updates `state`; on failure the state is out of step.
// Returns the bytes written.
std::uint64_t store_chain_entries(const std::filesystem::path& path, ChainFileState& state, const ChainView& after,
                                  std::span<const BlockEntry> added);

}  // namespace orbanite
