// The decoy keys for the rings (P6). The node's answer is outside data: only
// texts of the form a WOTS public key has join a ring.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbanite::ops {

// 64 lowercase hex digits (the pepper), "_", 128 lowercase hex digits (the
// key digest): the only form a WOTS public-key text has.
bool is_wots_public_key_text(std::string_view text);

// The decoys of the node's answer, in answer order. An answer that is not a
// JSON array gives none; an element that is not a string of the key form is
// dropped, as the ring drops a repeated key.
std::vector<std::string> read_decoys(std::string_view answer);

}  // namespace orbanite::ops
