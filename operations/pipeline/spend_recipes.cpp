/*
 * Builds the parts of a transaction from keys, amounts and coins. Destination text is decoded to a
 * key, outputs are sealed to it or written in clear, and RingDraft collects distinct keys that
 * sign_input then signs over. A draft must be filled before it is shuffled, and the shuffled Ring
 * carries the signer's position to each input. Sealing reports its failures as values, while
 * broken preconditions go through require.
 */
#include "operations/pipeline/spend_recipes.h"

#include <algorithm>
#include <limits>

#include "operations/pipeline/marker_address.h"
#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/pipeline_texts.h"
#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/kyber/kem.h"
#include "primitives/lattice/lattice.h"
#include "primitives/precondition.h"
#include "primitives/ring/ring.h"

namespace orbanite::ops {
namespace {

// One pass over the text, as a plain replace-all: a removal that brings two
// halves of another occurrence together does not remove that one too.
std::string remove_all(std::string_view text, std::string_view piece) {
  // Removing "ab" from "aabb" leaves "ab". The piece must not be empty, since find would then
  // match at the same place forever.
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t found = text.find(piece, at);
    if (found == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, found - at));
    at = found + piece.size();
  }
}

// Uniform in 0 .. bound inclusive, by rejection of the top remainder.
std::size_t uniform_index(std::size_t bound) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t range = static_cast<std::uint64_t>(bound) + 1;
  // The largest multiple of range that fits, so each remainder is equally likely. For a bound of
  // 9, 2^64 - 1 leaves 5, and the six highest draws are thrown away and redrawn.
  const std::uint64_t limit = kTop - kTop % range;
  for (;;) {
    const std::uint64_t draw = random_u64();
    if (draw < limit) return static_cast<std::size_t>(draw % range);
  }
}

}  // namespace

Result<Bytes> decode_destination_key(std::string_view destination) {
  // Each pass works on the result of the one before, so a prefix that a removal joins together is
  // caught only if its own pass is still to come.
  std::string text = remove_all(destination, kUriPrefix);
  text = remove_all(text, kL2Prefix);
  text = remove_all(text, kL1Prefix);
  text = remove_all(text, kHtlcPrefix);
  std::optional<Bytes> key = base64url_decode(text);
  if (!key) return fail(std::string(texts::kInvalidAddress));
  return std::move(*key);
}

Result<Bytes> decode_message_destination_key(std::string_view destination) {
  std::string text = remove_all(destination, kUriPrefix);
  text = remove_all(text, kL2Prefix);
  text = remove_all(text, kL1Prefix);
  std::optional<Bytes> key = base64url_decode(text);
  if (!key || key->size() != kyber::kPublicKeyBytes) return fail(std::string(texts::kInvalidAddress));
  return std::move(*key);
}

std::optional<Bytes> decode_own_key(std::string_view orba_address) { return base64url_decode(orba_address); }

std::string seal_failure_text(SealFailure failure) {
  switch (failure) {
    case SealFailure::kKeyLength: return std::string(texts::kKeyLength);
    case SealFailure::kKyber: return std::string(texts::kKyberFailure);
    case SealFailure::kAes: return std::string(texts::kAesFailure);
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return std::string(texts::kAesFailure);
}

namespace {

// A capsule to the key, 32 random bytes r, the memo written from r and
// sealed under the shared secret, the commitment of `committed` under the
// blinding, and the address `prefix` + the hex of r's first 8 bytes.
template <typename WriteMemo>
Expected<TransactionOutput, SealFailure> seal_output(std::uint64_t committed, std::span<const std::uint64_t> blinding,
                                                     ByteView recipient_key, std::string_view prefix,
                                                     const WriteMemo& write_memo) {
  // Done first, because the shared secret it yields is the key that encrypts the memo.
  kyber::KemResult<kyber::Encapsulation> sealed =
      kyber::kyber_encapsulate(recipient_key, kyber::thread_random_generator());
  if (!sealed.ok()) {
    return sealed.error() == kyber::KemError::kInvalidInput ? SealFailure::kKeyLength : SealFailure::kKyber;
  }
  // The same bytes go into the memo and, shortened to 16 hex digits, into the address, which ties
  // the two together. A second draw for either would break that link.
  const SecretBytes random = random_secret(kOutputRandomBytes);
  const SecretString memo = write_memo(random.view());
  std::optional<Bytes> vault = aes256gcm_seal_random_nonce(sealed->shared_secret, as_bytes(memo.view()));
  if (!vault) return SealFailure::kAes;

  TransactionOutput output;
  output.stealth_address.reserve(prefix.size() + 16);
  output.stealth_address = prefix;
  output.stealth_address += hex_encode(random.view().first(8));
  output.kyber_capsule = hex_encode(sealed->capsule);
  output.aes_vault = hex_encode(*vault);
  output.lattice_commitment.t_vector = lattice::lwe_commit(committed, blinding);
  return output;
}

}  // namespace

Expected<TransactionOutput, SealFailure> seal_value_output(Amount amount, std::span<const std::uint64_t> blinding,
                                                           ByteView recipient_key, std::string_view prefix) {
  // The blinding written into the memo must be the one committed under, or the recipient could not
  // reproduce the commitment from what the memo tells.
  return seal_output(amount.units(), blinding, recipient_key, prefix,
                     [&](ByteView random) { return write_value_memo(amount, random, blinding); });
}

Expected<TransactionOutput, SealFailure> seal_message_output(std::string_view kind, std::string_view content,
                                                             std::span<const std::uint64_t> blinding,
                                                             ByteView recipient_key, std::string_view prefix) {
  require(blinding.size() == lattice::kLweDimension, "a message output is committed under a 1024-word blinding");
  // Unlike a value memo, this one is written without the blinding.
  return seal_output(0, blinding, recipient_key, prefix,
                     [&](ByteView random) { return write_message_memo(random, kind, content); });
}

// No recipient key takes part, so there is no sealing step to fail and the output is returned
// directly.
TransactionOutput clear_marker_output(std::string_view stealth_address, Amount amount,
                                      std::span<const std::uint64_t> blinding) {
  require(blinding.size() == lattice::kLweDimension, "a marker output is committed under a 1024-word blinding");
  TransactionOutput output;
  output.stealth_address = stealth_address;
  output.kyber_capsule = hex_encode(random_bytes(kOutputRandomBytes));
  output.aes_vault = std::to_string(amount.units());
  output.lattice_commitment.t_vector = lattice::lwe_commit(amount.units(), blinding);
  return output;
}

RingDraft::RingDraft(std::string_view signer_key, std::span<const std::string> decoys) : signer_key_(signer_key) {
  keys_.reserve(kRingSize);
  // Holding the signer's key from the start makes offer drop a decoy equal to it, and leaves room
  // for at most 63 others.
  keys_.push_back(signer_key_);
  for (const std::string& decoy : decoys) {
    if (keys_.size() == kRingSize) break;
    offer(decoy);
  }
}

void RingDraft::offer(std::string key) {
  if (keys_.size() == kRingSize) return;
  // Duplicates must stay out, because shuffle finds the signer by its text.
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
  keys_.push_back(std::move(key));
}

void RingDraft::fill(unsigned threads) {
  // Repeats because offer may drop a duplicate. With 40 distinct decoys held beside the signer,
  // the first batch asks for 23 keys.
  while (missing() > 0) {
    for (WotsKeypair& fresh : wots_keygen_random_batch(missing(), threads)) offer(std::move(fresh.public_key));
  }
}

Ring RingDraft::shuffle() && {
  require(missing() == 0, "a ring is shuffled once it holds 64 keys");
  // Position k swaps with one drawn from 0 to k inclusive. Drawing k itself leaves the key in
  // place, and without that choice some orders could never come out.
  for (std::size_t k = keys_.size() - 1; k > 0; --k) std::swap(keys_[k], keys_[uniform_index(k)]);
  Ring ring;
  // The swaps do not track the signer, so it is looked up afterwards, and before keys_ is moved
  // away.
  ring.signer_position =
      static_cast<std::size_t>(std::find(keys_.begin(), keys_.end(), signer_key_) - keys_.begin());
  ring.keys = std::move(keys_);
  return ring;
}

TransactionInput sign_input(const WotsKeypair& signer, const Sha512Digest& digest, const Ring& ring,
                            const SpendableOutput& coin, ByteView kyber_secret_key) {
  require(ring.signer_position < ring.keys.size() && ring.keys[ring.signer_position] == signer.public_key,
          "the signer's key sits at the ring's signer position");
  // The ring primitive takes the others and puts the signer back in place,
  // so the pepper it signs with is always the key pair's own.
  std::vector<std::string> others;
  // The check above proves the ring is not empty, so the subtraction cannot wrap.
  others.reserve(ring.keys.size() - 1);
  for (std::size_t i = 0; i < ring.keys.size(); ++i) {
    // The others keep their order, so putting the signer back at its position gives the same ring.
    // For A, B, S, C with the signer at 2, others is A, B, C.
    if (i != ring.signer_position) others.push_back(ring.keys[i]);
  }
  TransactionInput input;
  input.mpc_ring = sign_input_ring(signer, digest, others, ring.signer_position, coin.kyber_capsule, kyber_secret_key);
  input.commitment.t_vector = coin.commitment;
  input.source_height = coin.source_height;
  return input;
}

// A WOTS key may sign only one digest, as signatures of two different ones reveal enough chain
// values to help forge a third. A caller that also signs inputs with this key must pass the same
// digest here.
WotsSignature sign_digest(const WotsKeypair& signer, const Sha512Digest& digest) {
  return WotsSignature{wots_sign(signer.secret_chains, signer.pepper, digest)};
}

}  // namespace orbanite::ops
