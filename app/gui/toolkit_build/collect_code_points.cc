// Build tool: lists every non-ASCII code point found in the given source
// files, so that the font atlas holds a glyph for every character the
// interface's texts use, and no more (a full symbol font at every text size
// would make the atlas slow to build).
//   collect_code_points OUTPUT SOURCE...
// OUTPUT receives a comma-separated list of hexadecimal code points.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: collect_code_points OUTPUT SOURCE...\n";
    return 2;
  }
  std::set<std::uint32_t> code_points;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0; at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
      if (length == 0 || at + length > text.size()) {
        ++at;  // not UTF-8: skip the byte
        continue;
      }
      std::uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
      bool valid = true;
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (next & 0x3F);
      }
      if (valid && cp >= 0x80 && cp <= 0x10FFFF) code_points.insert(cp);
      at += valid ? length : 1;
    }
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << "// Generated: the non-ASCII code points of the interface's sources.\n";
  for (std::uint32_t cp : code_points) out << "0x" << std::hex << cp << ",\n";
  return out ? 0 : 1;
}
