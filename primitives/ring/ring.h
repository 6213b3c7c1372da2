// Ring signatures of spent inputs: the real WOTS signature of the signing
// digest, a running hash over the ring's public-key texts, and the key image
// that lets the chain refuse a second spend of the same output.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/common/hash.h"
#include "primitives/records/transaction.h"
#include "primitives/wots/wots.h"

namespace orbanite {

// 128 lowercase hex digits of SHA-512(first ‖ second): one running-hash step.
std::string hash_pair(std::string_view first, std::string_view second);

// 128 lowercase hex digits of SHA-512(first ‖ second). For an output: its
// kyber_capsule text (the hex text itself) and the wallet's 2,400-byte
// Kyber-768 secret key.
std::string key_image(ByteView first, ByteView second);
std::string output_key_image(std::string_view kyber_capsule, ByteView kyber_secret_key);

// The pepper a ring text names: the 32 bytes of its hex part when the text is
// exactly "<64 hex digits>_<anything without an underscore>", else 32 zero bytes.
WotsPepper ring_text_pepper(std::string_view ring_text);

// The ring signature as the network defines it. The pepper comes from
// ring[signer_position], not from the key pair: a foreign or malformed text
// there yields a signature that no verifier accepts. Builders use
// sign_input_ring below instead. signer_position < ring.size() and at least
// 66 secret chains are preconditions.
MpcRingSignature build_ring_signature(std::span<const SecretBytes> secret_chains, const Sha512Digest& digest,
                                      std::span<const std::string> ring, std::size_t signer_position,
                                      ByteView key_image_first, ByteView key_image_second);

// The ring signature of one spent input, with the signer's own public-key
// text inserted into the decoys at signer_position (0 .. decoys.size()), so
// the pepper signed with is always the key pair's own.
MpcRingSignature sign_input_ring(const WotsKeypair& signer, const Sha512Digest& digest,
                                 std::span<const std::string> decoys, std::size_t signer_position,
                                 std::string_view spent_kyber_capsule, ByteView kyber_secret_key);

}  // namespace orbanite
