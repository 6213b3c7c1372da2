// Turns an answer's bytes into UTF-8 text: decoded with the character set
// the answer declares, UTF-8 when it declares none or one that is unknown;
// malformed sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace orbanite {

// The charset parameter of a Content-Type value, lower-cased; empty when absent.
std::string declared_charset(std::string_view content_type);

std::string decode_body_text(std::string body, std::string_view content_type);

// Valid UTF-8 is kept as it is; each maximal malformed subpart becomes U+FFFD.
std::string utf8_lossy(std::string text);

}  // namespace orbanite
