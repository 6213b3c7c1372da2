#include "wallet/chain/output_open.h"

#include <algorithm>
#include <limits>
#include <charconv>
#include <vector>

#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/common/text.h"
#include "primitives/common/utf8.h"
#include "primitives/kyber/kem.h"

namespace orbanite {
namespace {

constexpr std::size_t kMinimumVaultBytes = 13;
// Enough plaintext to hold any UTF-8 fault of a foreign payload's start.
constexpr std::size_t kPeekBytes = 16;

// Whether `text` can begin a valid UTF-8 text: valid, except that its last
// sequence may stop short when more bytes follow.
bool is_utf8_start(std::string_view text, bool complete) {
  std::size_t i = 0;
  std::uint32_t code_point = 0;
  while (i < text.size()) {
    if (utf8_next_code_point(text, i, code_point)) continue;
    const std::string_view tail = text.substr(i);
    if (complete || tail.size() >= 4) return false;
    // Some continuation completes the tail into one valid sequence.
    std::string trial(tail);
    const std::size_t base = trial.size();
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
      trial.resize(base);
      if (base == 1) trial.push_back(static_cast<char>(second));
      while (trial.size() < 4) trial.push_back(static_cast<char>(0x80));
      for (std::size_t length = 2; length <= 4; ++length) {
        std::size_t at = 0;
        if (length >= base && utf8_next_code_point(std::string_view(trial).substr(0, length), at, code_point) &&
            at == length)
          return true;
      }
      if (base > 1) break;
    }
    return false;
  }
  return true;
}

// The payload of the vault under one shared secret.
std::optional<std::string> open_vault(ByteView shared_secret, ByteView vault) {
  auto plaintext = aes256gcm_open(shared_secret, vault);
  if (!plaintext) return std::nullopt;
  const std::string_view text = as_text(plaintext->view());
  if (!is_valid_utf8(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace

namespace {

// The rest of a trial open once the cheaper candidate secret is known.
std::optional<std::string> open_with_candidate(ByteView capsule, std::string_view aes_vault, ByteView secret_key,
                                               const SecretBytes& candidate) {
  // Most outputs are someone else's: their plaintext under a wrong key starts
  // with random bytes that are not UTF-8, which only a few vault bytes show.
  const std::size_t peek_hex = 2 * (kGcmNonceBytes + kPeekBytes + kGcmTagBytes);
  if (aes_vault.size() % 2 == 0 && aes_vault.size() >= peek_hex) {
    auto head = hex_decode(aes_vault.substr(0, 2 * (kGcmNonceBytes + kPeekBytes)));
    if (head) {
      // The peek needs a payload of full size; only its first blocks are used.
      Bytes framed = std::move(*head);
      framed.resize(framed.size() + kGcmTagBytes);
      const bool whole = aes_vault.size() / 2 == framed.size();
      auto prefix = aes256gcm_peek_prefix(candidate.view(), framed, kPeekBytes);
      if (prefix && !is_utf8_start(as_text(prefix->view()), whole)) return std::nullopt;
    }
  }

  auto vault = hex_decode(aes_vault);
  if (!vault || vault->size() < kMinimumVaultBytes) return std::nullopt;
  auto payload = open_vault(candidate.view(), *vault);
  if (!payload) return std::nullopt;
  // Believed only once the full decapsulation agrees: a forged capsule may
  // open under the candidate secret alone.
  auto confirmed = kyber::decapsulate(secret_key, capsule);
  if (!confirmed) return std::nullopt;
  if (confirmed->size() == candidate.size() &&
      std::equal(confirmed->data(), confirmed->data() + confirmed->size(), candidate.data()))
    return payload;
  return open_vault(confirmed->view(), *vault);
}

std::optional<Bytes> decode_capsule(std::string_view kyber_capsule) {
  auto capsule = hex_decode(kyber_capsule);
  if (!capsule || capsule->size() != kyber::kCiphertextBytes) return std::nullopt;
  return capsule;
}

}  // namespace

std::optional<std::string> open_sealed_output(std::string_view kyber_capsule, std::string_view aes_vault,
                                              ByteView secret_key) {
  auto capsule = decode_capsule(kyber_capsule);
  if (!capsule || secret_key.size() != kyber::kSecretKeyBytes) return std::nullopt;
  auto candidate = kyber::candidate_shared_secret(secret_key, *capsule);
  if (!candidate) return std::nullopt;
  return open_with_candidate(*capsule, aes_vault, secret_key, *candidate);
}

// The scans' batch: the candidate secrets of the outputs are computed side
// by side (four capsules at a time where the processor allows it), each
// result the same as open_sealed_output's.
void open_sealed_outputs(std::span<const OutputView* const> outputs, ByteView secret_key,
                         std::span<std::optional<std::string>> results) {
  const std::size_t count = std::min(outputs.size(), results.size());
  for (std::size_t i = 0; i < count; ++i) results[i].reset();
  if (secret_key.size() != kyber::kSecretKeyBytes) return;
  std::vector<Bytes> capsules;
  std::vector<std::size_t> owners;
  capsules.reserve(count);
  owners.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (auto capsule = decode_capsule(outputs[i]->kyber_capsule)) {
      capsules.push_back(std::move(*capsule));
      owners.push_back(i);
    }
  }
  std::vector<ByteView> views(capsules.begin(), capsules.end());
  auto candidates = kyber::candidate_shared_secrets(secret_key, views);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (!candidates[k]) continue;
    const std::size_t i = owners[k];
    results[i] = open_with_candidate(capsules[k], outputs[i]->aes_vault, secret_key, *candidates[k]);
  }
}

bool is_covered(const WalletCache& cache, bool is_l2, std::uint64_t position) {
  const std::uint64_t scanned = is_l2 ? cache.last_scanned_micro_index : cache.last_scanned_height;
  return position >= 1 && position <= scanned;
}

std::optional<std::string> decrypt_output_payload(const OutputView& output, ByteView secret_key,
                                                  std::uint64_t height, bool is_l2, std::uint64_t micro_index,
                                                  WalletCache& cache, bool& changed) {
  const std::uint64_t position = is_l2 ? micro_index : height;
  if (is_covered(cache, is_l2, position)) {
    const auto found = cache.my_decrypted_payloads.find(std::string(output.kyber_capsule));
    if (found == cache.my_decrypted_payloads.end()) return std::nullopt;
    return found->second;
  }
  auto payload = open_sealed_output(output.kyber_capsule, output.aes_vault, secret_key);
  if (!payload) return std::nullopt;
  if (position != 0) {
    cache.my_decrypted_payloads.insert_or_assign(std::string(output.kyber_capsule), *payload);
    changed = true;
  }
  return payload;
}

std::optional<std::string> decrypt_output_payload(const TransactionOutput& output, ByteView secret_key,
                                                  std::uint64_t height, bool is_l2, std::uint64_t micro_index,
                                                  WalletCache& cache, bool& changed) {
  return decrypt_output_payload(OutputView{output.stealth_address, output.kyber_capsule, output.aes_vault},
                                secret_key, height, is_l2, micro_index, cache, changed);
}

std::optional<std::uint64_t> parse_amount_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return parse_decimal(text, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::uint64_t> payload_amount(std::string_view payload) {
  const std::size_t bar = payload.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return parse_amount_text(payload.substr(0, bar));
}

std::optional<std::uint64_t> OutputAmounts::operator()(const OutputView& output, std::uint64_t height, bool is_l2,
                                                       std::uint64_t micro_index) const {
  auto payload = decrypt_output_payload(output, secret_key_, height, is_l2, micro_index, cache_, changed_);
  if (!payload) return std::nullopt;
  return payload_amount(*payload);
}

std::optional<std::uint64_t> OutputAmounts::operator()(const TransactionOutput& output, std::uint64_t height,
                                                       bool is_l2, std::uint64_t micro_index) const {
  return (*this)(OutputView{output.stealth_address, output.kyber_capsule, output.aes_vault}, height, is_l2,
                 micro_index);
}

}  // namespace orbanite
