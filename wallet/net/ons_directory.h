// The name-service directory: downloaded from the sequencer, held in memory
// for the life of the process, read by name resolution and the node transport.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "primitives/common/result.h"
#include "wallet/net/fair_lock.h"

namespace orbanite {

struct OnsEntry {
  std::string data_text;   // the name's value in `domains`
  std::string owner_text;  // the name's value in `owners`
};

using OnsDirectoryMap = std::unordered_map<std::string, OnsEntry>;

struct OnsDirectoryCell {
  FairLock lock;
  OnsDirectoryMap map;  // only while holding `lock`
};

// ONS_DIRECTORY: created empty on first use and never destroyed.
OnsDirectoryCell& ONS_DIRECTORY();

// Downloads "{base}/directory" and, when it reads, replaces the whole map
// with the names that have both a value and an owner. A failed download
// leaves the map as it was, silently; true when the map was replaced.
bool fetch_ons_directory();

// The name's data text (exact lookup), downloading the directory once more
// when the name is missing; "Le domaine '{}' n'existe pas." otherwise.
Result<std::string> resolve_ons_domain(std::string_view name);

// The same lookup, telling a name the downloaded directory does not hold
// from one that could not be looked up because the download failed.
struct OnsLookup {
  enum class State { kFound, kNotRegistered, kDirectoryUnavailable } state = State::kNotRegistered;
  std::string data_text;  // kFound only
};
OnsLookup lookup_ons_domain(std::string_view name);

}  // namespace orbanite
