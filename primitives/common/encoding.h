// Lowercase hex and unpadded base64url, the two text forms of byte values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "primitives/common/bytes.h"

namespace orbanite {

std::string hex_encode(ByteView bytes);
// The same, written straight into `out` (sized once), so that the hex of a
// secret leaves no intermediate copy behind.
void hex_encode_into(ByteView bytes, std::string& out);
// Digits and letters a-f in either case, even length; nullopt otherwise.
std::optional<Bytes> hex_decode(std::string_view text);
// Same, into a buffer that wipes itself (for secret keys held as hex).
std::optional<SecretBytes> hex_decode_secret(std::string_view text);
bool is_hex(std::string_view text);

std::string base64url_encode(ByteView bytes);
// Unpadded base64url only: '=' padding, '+', '/', whitespace and a final
// group of one character are refused; trailing bits of the last group must be zero.
std::optional<Bytes> base64url_decode(std::string_view text);

// The hex decoder's paths, which hex_decode picks from at run time (the
// fastest the processor has); apart only so that tests can hold them against
// each other.
namespace hex_detail {
enum class HexPath { kPortable, kSsse3, kAvx2 };
bool hex_path_available(HexPath path);
// hex_decode through `path`, which must be available.
std::optional<Bytes> hex_decode_with(std::string_view text, HexPath path);
}  // namespace hex_detail

}  // namespace orbanite
