/*
 * Computes the digest that a name-service request is signed over, feeding its members to SHA-512
 * back to back in a fixed order, with each integer as eight bytes.
 */
#include "primitives/signing/signing.h"

namespace orbanite {
namespace {

std::array<std::uint8_t, 8> big_endian(std::uint64_t value) {
  std::array<std::uint8_t, 8> out{};
  // Fills from the last byte with the lowest bits: 258 becomes six zero bytes, then 1, then 2.
  for (int i = 7; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
  return out;
}

}  // namespace

Sha512Digest l2_record_digest(const OnsRequest& request) {
  const std::uint8_t action[1] = {static_cast<std::uint8_t>(request.action)};
  const auto amount = big_endian(request.amount);
  const auto fee = big_endian(request.fee);
  return sha512({as_bytes(request.account_address), as_bytes(request.sender_pubkey), as_bytes(request.next_pubkey),
                 ByteView(action), as_bytes(request.domain_name), as_bytes(request.record_data), ByteView(amount),
                 ByteView(fee)});
}

}  // namespace orbanite
