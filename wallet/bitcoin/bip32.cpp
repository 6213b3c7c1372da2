/*
 * Turns a seed and a textual path into a private key with its chain code. derive_path parses the
 * path, builds the master key from the seed, then feeds each result into derive_child for the next
 * index, so the first failure ends the walk and is returned. Master and child alike come from one
 * 64-byte HMAC-SHA512 digest that split cuts in two; the master uses the left half as its key, a
 * child adds it to the parent's key.
 */
#include "wallet/bitcoin/bip32.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>

#include "wallet/bitcoin/secp256k1_context.h"

namespace orbanite::bitcoin {
namespace {

constexpr std::string_view kMasterHmacKey = "Bitcoin seed";
constexpr std::string_view kInvalidSeedText = "Graine BIP32 invalide";
constexpr std::string_view kInvalidKeyText = "Clé BIP32 hors de l'intervalle valide";
constexpr std::string_view kInvalidPathText = "Chemin de dérivation BIP32 invalide";

// HMAC-SHA512 straight into a wiping buffer: its left half becomes a key.
bool hmac_sha512(ByteView key, ByteView data, SecretBytes& out) {
  out = SecretBytes(64);
  unsigned int out_size = 0;
  const unsigned char* result =
      HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &out_size);
  return result != nullptr && out_size == 64;
}

// Needs the full 64 bytes: 0 to 31 go to the key half, 32 to 63 to the chain code. The key half is
// not range-checked here.
ExtendedPrivateKey split(const SecretBytes& digest) {
  return ExtendedPrivateKey{SecretBytes(digest.view().first(32)), SecretBytes(digest.view().subspan(32))};
}

// The size test comes first because the library call reads 32 bytes whatever the view's length.
bool valid_private_key(ByteView key) {
  return key.size() == kPrivateKeyBytes && secp256k1_ec_seckey_verify(secp256k1_thread_context(), key.data()) == 1;
}

}  // namespace

Result<ExtendedPrivateKey> master_key_from_seed(ByteView seed) {
  if (seed.size() < 16 || seed.size() > 64) return fail(std::string(kInvalidSeedText));
  SecretBytes digest;
  if (!hmac_sha512(as_bytes(kMasterHmacKey), seed, digest)) return fail(std::string(kInvalidSeedText));
  ExtendedPrivateKey master = split(digest);
  if (!valid_private_key(master.private_key)) return fail(std::string(kInvalidKeyText));
  return master;
}

Result<ExtendedPrivateKey> derive_child(const ExtendedPrivateKey& parent, std::uint32_t index) {
  // The copy below relies on the key size: 32 bytes fill data[1] to data[32] exactly, leaving
  // data[33] to data[36] for the index.
  if (!valid_private_key(parent.private_key) || parent.chain_code.size() != kChainCodeBytes) {
    return fail(std::string(kInvalidKeyText));
  }
  // 0x00 ‖ k_par for a hardened child, the compressed public key otherwise;
  // then the index, big-endian. 37 bytes either way.
  SecretBytes data(37);
  if (index >= kHardenedIndex) {
    data[0] = 0;
    std::copy(parent.private_key.view().begin(), parent.private_key.view().end(), data.data() + 1);
  } else {
    const auto public_key = compressed_public_key(parent.private_key);
    if (!public_key) return fail(std::string(kInvalidKeyText));
    std::copy(public_key->begin(), public_key->end(), data.data());
  }
  // Shifts of 24, 16, 8 and 0: hardened index 84 is 0x80000054 and goes in as 80 00 00 54.
  for (int i = 0; i < 4; ++i) data[33 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));

  SecretBytes digest;
  if (!hmac_sha512(parent.chain_code, data, digest)) return fail(std::string(kInvalidKeyText));
  ExtendedPrivateKey child = split(digest);
  // child = IL + k_par (mod n); refused when IL >= n or the sum is zero.
  SecretBytes tweak = std::move(child.private_key);
  // The addition works in place, so it runs on a clone and the parent stays intact. The left half
  // had to be moved out first, as this assignment replaces it.
  child.private_key = parent.private_key.clone();
  if (secp256k1_ec_seckey_tweak_add(secp256k1_thread_context(), child.private_key.data(), tweak.data()) != 1) {
    return fail(std::string(kInvalidKeyText));
  }
  return child;
}

std::optional<std::vector<std::uint32_t>> parse_derivation_path(std::string_view path) {
  if (path.empty() || path[0] != 'm') return std::nullopt;
  std::vector<std::uint32_t> indexes;
  std::size_t position = 1;
  while (position < path.size()) {
    if (path[position] != '/') return std::nullopt;
    ++position;
    const char* begin = path.data() + position;
    const char* end = path.data() + path.size();
    std::uint32_t index = 0;
    const auto [stop, error] = std::from_chars(begin, end, index);
    // Values from 2^31 up are refused, which keeps the top bit free to mark hardening. "m/" fails
    // here too, since no digit follows the slash.
    if (error != std::errc() || stop == begin || index >= kHardenedIndex) return std::nullopt;
    // No leading zeros, no sign: one spelling per index.
    if (*begin == '0' && stop - begin > 1) return std::nullopt;
    position = static_cast<std::size_t>(stop - path.data());
    // In "m/84'/1" the first index becomes 0x80000054 and the quote is stepped over. Any other
    // character after the digits must be a slash, or the next turn of the loop refuses it.
    if (position < path.size() && (path[position] == '\'' || path[position] == 'h' || path[position] == 'H')) {
      index |= kHardenedIndex;
      ++position;
    }
    indexes.push_back(index);
  }
  return indexes;
}

Result<ExtendedPrivateKey> derive_path(ByteView seed, std::string_view path) {
  const auto indexes = parse_derivation_path(path);
  if (!indexes) return fail(std::string(kInvalidPathText));
  Result<ExtendedPrivateKey> key = master_key_from_seed(seed);
  for (std::uint32_t index : *indexes) {
    if (!key.ok()) break;
    key = derive_child(key.value(), index);
  }
  return key;
}

std::optional<CompressedPublicKey> compressed_public_key(ByteView private_key) {
  if (!valid_private_key(private_key)) return std::nullopt;
  secp256k1_context* context = secp256k1_thread_context();
  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_create(context, &point, private_key.data()) != 1) return std::nullopt;
  CompressedPublicKey out{};
  std::size_t out_size = out.size();
  if (secp256k1_ec_pubkey_serialize(context, out.data(), &out_size, &point, SECP256K1_EC_COMPRESSED) != 1 ||
      out_size != out.size()) {
    return std::nullopt;
  }
  return out;
}

}  // namespace orbanite::bitcoin
