// QR pictures: the file the wallet writes (layout, mode, replacement rules)
// read back through the wallet's own scan path, and pictures from outside
// refused or reported when they are too large, broken or hold no code.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/qr/picture_file.h"
#include "app/qr/qr_code.h"
#include "app/qr/qr_scan.h"
#include "app/qr/qr_tasks.h"
#include "primitives/common/hash.h"

namespace orbanite::app {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one test. The random number in its name keeps test processes running
// side by side out of each other's files, and the folder goes with the object, also when an ASSERT
// leaves the test early.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("orbanite-qr-test-" + std::to_string(random()));
    fs::create_directories(root_);
  }
  ~TempFolder() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path operator/(const std::string& name) const { return root_ / name; }

 private:
  fs::path root_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, so it is flushed and closed at the end of this statement and the next
// line of a test can read the file.
void write_file(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}
mode_t file_mode(const fs::path& path) {
  // Zeroed first, so a failed stat gives mode 0, which matches neither 0600 nor 0644.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type and keeps the permission bits together with the setuid, setgid and sticky
  // bits, so an unexpected one of those would show up too.
  return info.st_mode & 07777;
}

// The PNG as libpng reads it, without any conversion.
struct RawPng {
  // The zeros stay when the file cannot be opened, so a test comparing the size fails instead of
  // reading pixels.
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0, channels = 0;
  std::vector<std::uint8_t> pixels;
};
RawPng read_raw_png(const fs::path& path) {
  RawPng raw;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return raw;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero value. The reading is then left
  // out and the cleanup below runs as it does after a good read.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    raw.width = png_get_image_width(png, info);
    raw.height = png_get_image_height(png, info);
    raw.bit_depth = png_get_bit_depth(png, info);
    raw.color_type = png_get_color_type(png, info);
    raw.channels = png_get_channels(png, info);
    // One byte for each sample, so the file may have a bit depth of 8 at most.
    raw.pixels.resize(static_cast<std::size_t>(raw.width) * raw.height * raw.channels);
    std::vector<png_bytep> rows(raw.height);
    // The row pointers lead into the one pixel buffer without padding between rows, so a pixel of
    // a grey picture is found at y * width + x.
    for (png_uint_32 y = 0; y < raw.height; ++y) rows[y] = raw.pixels.data() + y * raw.width * raw.channels;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return raw;
}

// Turns any message into text, so one EXPECT_EQ checks both the kind and the content, and a
// failing test prints the reason the scan gave.
std::string scanned_text(const UiMessage& message) {
  if (const auto* scanned = message.get_if<UiMessage::QrScanned>()) return scanned->text;
  if (const auto* failure = message.get_if<UiMessage::Failure>()) return "failure: " + failure->text;
  return "other message";
}
std::string failure_text(const UiMessage& message) {
  const auto* failure = message.get_if<UiMessage::Failure>();
  return failure ? failure->text : std::string("no failure");
}

// Several words carry accents, so the text has characters of more than one byte. They must be in
// composed form here, because decomposed letters come back composed and the round trip would no
// longer match.
const std::string kSeedPhrase =
    "abaisser abandon abdiquer abeille abolir aborder aboutir aboyer abrasif abreuver abriter abroger abrupt "
    "absence absolu absurde abusif abyssal académie acajou acarien accabler accepter acclamer accolade accroche "
    "accuser acerbe achat acheter aciduler acier acompte acquérir acronyme acteur actif actuel adepte adéquat "
    "adhésif adjectif adjuger admettre admirer adopter adorer adoucir adresse";

// Compares the file with the module grid from encode_qr, then scans it. The first part fixes the
// exact layout, which a successful scan alone would not show, since a reader also accepts other
// sizes and borders.
TEST(QrFile, PictureLayoutModuleByModule) {
  TempFolder folder;
  const std::string code = "orba://" + std::string(300, 'Q') + "?amount=2.50";
  const fs::path path = folder / "orbanite_payment_qr.png";
  ASSERT_TRUE(write_qr_png(code, path, QrFileKind::kPayment, false).ok());

  const Result<QrModules> modules = encode_qr(code);
  ASSERT_TRUE(modules.ok());
  const RawPng raw = read_raw_png(path);
  // Four light modules on either side add 8 to the size, and a module is 10 pixels wide: 21
  // modules give (21 + 8) * 10 = 290.
  const png_uint_32 side = static_cast<png_uint_32>((modules->size + 8) * 10);
  EXPECT_EQ(raw.width, side);
  EXPECT_EQ(raw.height, side);
  EXPECT_EQ(raw.bit_depth, 8);
  EXPECT_EQ(raw.color_type, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(raw.channels, 1);
  ASSERT_EQ(raw.pixels.size(), static_cast<std::size_t>(side) * side);
  const auto pixel = [&](std::size_t x, std::size_t y) { return raw.pixels[y * side + x]; };
  // Mismatches are counted and checked once, so a shifted picture gives one failure rather than
  // thousands.
  std::size_t wrong = 0;
  for (std::size_t y = 0; y < side; ++y) {
    for (std::size_t x = 0; x < side; ++x) {
      // 40 pixels are the four border modules. The lower right limits work the same way: with a
      // side of 290, pixel 249 is the last one inside the code and 250 the first of the border.
      const bool border = x < 40 || y < 40 || x >= side - 40 || y >= side - 40;
      // The border test has to come first: x - 40 is unsigned and would wrap to a huge number for
      // x below 40. Inside, pixel 57 belongs to module (57 - 40) / 10 = 1.
      const bool dark = !border && modules->is_dark(static_cast<int>((x - 40) / 10), static_cast<int>((y - 40) / 10));
      if (pixel(x, y) != (dark ? 0 : 255)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(scanned_text(scan_qr_picture(path)), code);
}

TEST(QrFile, VersionOneCodeIs290PixelsWithItsFirstDarkPixelAt40) {
  TempFolder folder;
  const fs::path path = folder / "small.png";
  const Result<QrModules> modules = encode_qr("orba://abc");
  ASSERT_TRUE(modules.ok());
  // The literal 290 used below holds only for 21 modules, so a change in the encoder's choice of
  // version stops the test here.
  ASSERT_EQ(modules->size, 21);
  ASSERT_TRUE(write_qr_png("orba://abc", path, QrFileKind::kPayment, false).ok());
  const RawPng raw = read_raw_png(path);
  EXPECT_EQ(raw.width, 290u);
  EXPECT_EQ(raw.height, 290u);
  // Starts one past the last index. A picture without a dark pixel keeps 84100, whose remainder by
  // 290 is 0, and the check for column 40 fails.
  std::size_t first_dark = raw.pixels.size();
  for (std::size_t i = 0; i < raw.pixels.size(); ++i) {
    if (raw.pixels[i] == 0) {
      first_dark = i;
      break;
    }
  }
  // The corner module of the upper left finder pattern is dark, so the first dark pixel in row
  // order has index 40 * 290 + 40 = 11640, which splits back into column 40 and row 40.
  EXPECT_EQ(first_dark % 290, 40u);
  EXPECT_EQ(first_dark / 290, 40u);
}

// The texts differ in what they ask of the encoder: a short code, one of 7 + 1579 + 11 = 1597
// characters, a long run of digits and a phrase with accents.
TEST(QrFile, RoundTripsPaymentCodesAndTheSeedPhrase) {
  TempFolder folder;
  const std::string btc = "bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?amount=0.001";
  const std::string orba = "orba://" + std::string(1579, 'z') + "?amount=1.5";
  const std::string numeric = "orba://0123456789012345678901234567890123456789";
  int n = 0;
  for (const std::string& text : {btc, orba, numeric, kSeedPhrase}) {
    const fs::path path = folder / ("code" + std::to_string(n++) + ".png");
    ASSERT_TRUE(write_qr_png(text, path, QrFileKind::kPayment, false).ok());
    EXPECT_EQ(scanned_text(scan_qr_picture(path)), text);
  }
}

// The text read back is not byte for byte the text given: three bytes for the e and its accent
// become two. Code that compares a scan with its source has to allow for this.
TEST(QrFile, DecomposedTextIsWrittenAndScannedComposed) {
  TempFolder folder;
  // The escape \x81 ends at the m because m is no hex digit; a following letter from a to f would
  // be taken into it.
  const std::string decomposed = "acade\xCC\x81mie";  // e + U+0301
  const std::string composed = "acad\xC3\xA9mie";     // U+00E9
  const fs::path path = folder / "nfc.png";
  ASSERT_TRUE(write_qr_png(decomposed, path, QrFileKind::kSeed, false).ok());
  EXPECT_EQ(scanned_text(scan_qr_picture(path)), composed);
}

TEST(QrFile, SeedPictureIsOwnerOnlyAndPaymentPictureIsShared) {
  TempFolder folder;
  // With an empty mask the modes seen below are those the writer asks for. Under the common mask
  // 022 a file created with 0666 would also show as 0644 and hide the difference. The mask belongs
  // to the whole process, so it is put back right after the writes.
  const mode_t saved_mask = ::umask(0);
  ASSERT_TRUE(write_qr_png(kSeedPhrase, folder / "seed.png", QrFileKind::kSeed, false).ok());
  ASSERT_TRUE(write_qr_png("orba://abc", folder / "pay.png", QrFileKind::kPayment, false).ok());
  ::umask(saved_mask);
  EXPECT_EQ(file_mode(folder / "seed.png"), 0600u);
  EXPECT_EQ(file_mode(folder / "pay.png"), 0644u);
}

TEST(QrFile, ExistingFileIsReplacedOnlyWhenAgreed) {
  TempFolder folder;
  const fs::path path = folder / "orbanite_seed_qr.png";
  write_file(path, "previous");
  // The last argument says whether an existing file may be replaced. Without it the write must
  // fail and leave the old content as it was.
  const Result<void> refused = write_qr_png(kSeedPhrase, path, QrFileKind::kSeed, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "❌ Le fichier existe déjà : rien n'a été remplacé.");
  EXPECT_EQ(read_file(path), "previous");

  ASSERT_TRUE(write_qr_png(kSeedPhrase, path, QrFileKind::kSeed, true).ok());
  // The old file was made by write_file with ordinary permissions, so 0600 shows that a replaced
  // seed picture does not inherit the mode of the file before it.
  EXPECT_EQ(file_mode(path), 0600u);
  EXPECT_EQ(scanned_text(scan_qr_picture(path)), kSeedPhrase);
  // No temporary file left beside it.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

// The link itself counts as an existing entry, so the write is refused, and the file it points to
// must keep its content. Following the link would put the seed phrase in a place the user did not
// choose.
TEST(QrFile, LinkAtTheChosenPathIsNotFollowed) {
  TempFolder folder;
  const fs::path target = folder / "elsewhere.txt";
  write_file(target, "keep me");
  const fs::path link = folder / "seed.png";
  fs::create_symlink(target, link);
  EXPECT_FALSE(write_qr_png(kSeedPhrase, link, QrFileKind::kSeed, false).ok());
  EXPECT_EQ(read_file(target), "keep me");
}

// A refused write must leave nothing at the chosen path, so each case also checks that no file has
// appeared.
TEST(QrFile, WritesRefusedWithTheirReason) {
  TempFolder folder;
  struct Case {
    std::string text;
    fs::path path;
    const char* error;
  };
  // 3000 bytes are more than the largest QR code holds, 2953 at the lowest correction level. The
  // text with a nul is built with its length of 3, since the plain constructor would stop at the
  // nul and give "a"; it is refused with the same message as a long one.
  const Case cases[] = {
      {"orba://abc", folder / "code.jpg", "❌ Format d'image non pris en charge : choisissez un nom en .png."},
      {"orba://abc", folder / "code", "❌ Format d'image non pris en charge : choisissez un nom en .png."},
      {std::string(3000, 'x'), folder / "long.png", "❌ Texte trop long pour un QR Code."},
      {std::string("a\0b", 3), folder / "nul.png", "❌ Texte trop long pour un QR Code."},
  };
  for (const Case& c : cases) {
    const Result<void> written = write_qr_png(c.text, c.path, QrFileKind::kPayment, false);
    ASSERT_FALSE(written.ok()) << c.path;
    EXPECT_EQ(written.error(), c.error) << c.path;
    EXPECT_FALSE(fs::exists(c.path)) << c.path;
  }
  // The name ends in .png and the text fits, so only the absent folder can stop this write. What
  // follows the colon depends on the cause, and so only the start of the message is compared.
  const Result<void> no_folder = write_qr_png("orba://abc", folder / "missing" / "a.png", QrFileKind::kPayment, false);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_TRUE(no_folder.error().starts_with("❌ Impossible d'écrire le fichier : ")) << no_folder.error();
}

// A grey JPEG of a QR picture, written with libjpeg.
std::string grey_jpeg(const GreyPicture& picture) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The standard handler prints a message and ends the process on a fatal error, so there is no
  // error path to write below.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates the memory and enlarges it as needed. Pointer
  // and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on the input colour space, so in_color_space has to be set before this
  // call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines moves next_scanline forward, which is what ends the loop.
  while (info.next_scanline < info.image_height) {
    // libjpeg takes a pointer to non-const rows although it only reads them when compressing.
    JSAMPROW row = const_cast<std::uint8_t*>(picture.pixels.data()) +
                   static_cast<std::size_t>(info.next_scanline) * picture.width;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<char*>(buffer), size);
  // The memory came from malloc inside libjpeg and belongs to the caller, and the string above
  // already holds its own copy.
  std::free(buffer);
  return jpeg;
}

// The lossy compression blurs module edges, so pixels are no longer exactly 0 or 255 and the scan
// must still read them. The second name checks that an extension in capitals is accepted.
TEST(QrScan, JpegPictureScans) {
  TempFolder folder;
  const std::string code = "bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?amount=0.5";
  Result<QrModules> modules = encode_qr(code);
  ASSERT_TRUE(modules.ok());
  const std::string jpeg = grey_jpeg(qr_picture(*modules));
  for (const char* name : {"photo.jpg", "photo.JPEG"}) {
    write_file(folder / name, jpeg);
    EXPECT_EQ(scanned_text(scan_qr_picture(folder / name)), code) << name;
  }
}

// A PNG whose header announces `width` x `height` and whose pixel data
// stops after a few bytes.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  // PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The body begins with the four letters of the chunk type. The length field leaves them out,
  // hence the minus 4, but the checksum covers them, so it runs over the whole body.
  auto chunk = [&](const std::string& body) {
    const std::uint32_t crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const unsigned char*>(body.data()), static_cast<unsigned>(body.size())));
    return be32(static_cast<std::uint32_t>(body.size() - 4)) + body + be32(crc);
  };
  // Width and height take 8 bytes and the five after them complete the 13 of a header chunk. The
  // checksums are right, so the reader gets past the header and meets the size before it meets
  // missing data. The strings are built with explicit lengths because they contain nul bytes.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR" + be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5)) +
         chunk("IDAT" + std::string("\x78\x9c\x01\x02", 4));
}

TEST(QrScan, PictureOverTheBudgetIsRefusedBeforeDecoding) {
  TempFolder folder;
  // 20,000 x 20,000 = 400 megapixels in the header; no pixel data follows,
  // so only a check made on the header can tell this apart from a broken file.
  write_file(folder / "huge.png", png_header_only(20000, 20000));
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "huge.png")), "❌ Image trop grande : 100 mégapixels au plus.");
  // 1,000,000 x 101 is 101 megapixels, just over the limit although one side is short: it is the
  // product that counts.
  write_file(folder / "wide.png", png_header_only(1'000'000, 101));
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "wide.png")), "❌ Image trop grande : 100 mégapixels au plus.");
  // At the budget the header passes; the missing data is then reported.
  write_file(folder / "edge.png", png_header_only(10000, 10000));
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "edge.png")),
            "❌ Image illisible : ce fichier n'est pas une image PNG ou JPEG valide.");

  // A JPEG whose frame header claims 60,000 x 60,000.
  Result<QrModules> modules = encode_qr("orba://abc");
  ASSERT_TRUE(modules.ok());
  std::string jpeg = grey_jpeg(qr_picture(*modules));
  // FF C0 opens the baseline frame header. Two bytes of length and one of precision follow, so the
  // height lies at offsets 5 and 6 and the width at 7 and 8. 60000 is 0xEA60, and the product of
  // 3,600,000,000 no longer fits a signed 32-bit integer.
  const auto frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  jpeg[frame + 5] = static_cast<char>(0xEA), jpeg[frame + 6] = static_cast<char>(0x60);  // height 60000
  jpeg[frame + 7] = static_cast<char>(0xEA), jpeg[frame + 8] = static_cast<char>(0x60);  // width 60000
  write_file(folder / "huge.jpg", jpeg);
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "huge.jpg")), "❌ Image trop grande : 100 mégapixels au plus.");
}

// Whatever is wrong with the file, the user gets the same message. The extension takes part in the
// decision: valid PNG bytes are refused under the names .jpg and .gif.
TEST(QrScan, BrokenPicturesAreReported) {
  TempFolder folder;
  const std::string unreadable = "❌ Image illisible : ce fichier n'est pas une image PNG ou JPEG valide.";
  Result<QrModules> modules = encode_qr("orba://abc");
  ASSERT_TRUE(modules.ok());
  const fs::path good = folder / "good.png";
  ASSERT_TRUE(write_qr_png("orba://abc", good, QrFileKind::kPayment, false).ok());
  const std::string png = read_file(good);
  const std::string jpeg = grey_jpeg(qr_picture(*modules));
  std::string flipped = png;
  // XOR with a non-zero value changes the byte whatever it was, so the file is sure to differ from
  // the good one.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);  // IDAT checksum fails

  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"empty.png", ""},
      {"noise.png", std::string(4096, '\x5a')},
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"flipped.png", flipped},
      {"noise.jpg", std::string(4096, '\x5a')},
      {"truncated.jpg", jpeg.substr(0, 200)},
      {"png_named.jpg", png},
      {"picture.gif", png},
  };
  for (const Case& c : cases) {
    write_file(folder / c.name, c.content);
    EXPECT_EQ(failure_text(scan_qr_picture(folder / c.name)), unreadable) << c.name;
  }
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "absent.png")), unreadable);
  // Joining an empty name gives the folder's own path with a slash at the end, so this asks for a
  // scan of a directory.
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "")), unreadable);
}

TEST(QrScan, ColourPictureWithTransparentBackgroundScans) {
  // Dark modules opaque blue, light ones fully transparent black: laid on
  // white as a viewer shows it, the code reads.
  TempFolder folder;
  Result<QrModules> modules = encode_qr("orba://transparent");
  ASSERT_TRUE(modules.ok());
  const GreyPicture grey = qr_picture(*modules);
  // Filled with zeros, so a pixel not set below stays black with alpha 0.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(grey.width) * grey.height * 4, 0);
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
    // In each pixel of four bytes, offset 2 is blue and offset 3 is alpha. Blue at 90 is almost
    // black in grey, so a reader that ignored alpha would see dark modules on a black ground and
    // find no code.
    if (grey.pixels[i] == 0) rgba[4 * i + 2] = 90, rgba[4 * i + 3] = 255;
  }
  png_image image;
  // libpng's simplified interface wants the structure cleared before version, size and format are
  // set.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(grey.width);
  image.height = static_cast<png_uint_32>(grey.height);
  image.format = PNG_FORMAT_RGBA;
  const fs::path path = folder / "transparent.png";
  // The zero after the pixels is the row stride and means rows packed without gaps.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
  EXPECT_EQ(scanned_text(scan_qr_picture(path)), "orba://transparent");
}

// The file is a valid picture, all white, so the message must differ from the one for an
// unreadable file.
TEST(QrScan, PictureWithoutCode) {
  TempFolder folder;
  GreyPicture blank;
  blank.width = blank.height = 200;
  blank.pixels = SecretBytes(200 * 200);
  std::memset(blank.pixels.data(), 255, blank.pixels.size());
  const Result<SecretBytes> png = encode_grey_png(blank);
  ASSERT_TRUE(png.ok());
  write_file(folder / "blank.png", as_text(png->view()));
  EXPECT_EQ(failure_text(scan_qr_picture(folder / "blank.png")), "❌ Aucun QR détecté.");
}

TEST(QrScan, CodeFoundButNotReadable) {
  // A version-1 code (no alignment pattern) with the finder patterns, the
  // timing lines and the format bits kept and the data of its lower right
  // part inverted, far beyond what level M corrects.
  Result<QrModules> modules = encode_qr("orba://abc");
  ASSERT_TRUE(modules.ok());
  const int n = modules->size;
  ASSERT_EQ(n, 21);
  // Rows and columns 0 to 8 hold the finder patterns, the timing lines and the format bits of a
  // version-1 code. Starting at 9 leaves them alone and inverts a block of 12 x 12 = 144 of the
  // 441 modules.
  for (int y = 9; y < n; ++y) {
    // The XOR relies on a module being stored as 0 or 1.
    for (int x = 9; x < n; ++x) modules->dark[static_cast<std::size_t>(y) * n + x] ^= 1;
  }
  const GreyPicture picture = qr_picture(*modules);
  const LumaImage luma{picture.width, picture.height,
                       std::vector<std::uint8_t>(picture.pixels.data(), picture.pixels.data() + picture.pixels.size())};
  // The code is located but its data cannot be corrected, which has a status of its own, apart
  // from a picture with no code.
  EXPECT_EQ(scan_qr_code(luma).status, QrScanStatus::kUnreadable);
}

TEST(QrScan, TwoCodesGiveTheTextOfOne) {
  Result<QrModules> first = encode_qr("orba://premier");
  Result<QrModules> second = encode_qr("orba://second");
  ASSERT_TRUE(first.ok() && second.ok());
  const GreyPicture a = qr_picture(*first);
  const GreyPicture b = qr_picture(*second);
  LumaImage both{a.width + b.width, std::max(a.height, b.height), {}};
  // White all over first, so that the space below the shorter picture is background if the two
  // codes differ in size.
  both.pixels.assign(static_cast<std::size_t>(both.width) * both.height, 255);
  for (int y = 0; y < a.height; ++y) std::memcpy(&both.pixels[y * both.width], &a.pixels[y * a.width], a.width);
  // Rows in the joint picture are both.width apart, and the second code starts a.width further
  // right. The borders of the two pictures leave 80 light pixels between the codes.
  for (int y = 0; y < b.height; ++y) std::memcpy(&both.pixels[y * both.width + a.width], &b.pixels[y * b.width], b.width);
  const QrScan scan = scan_qr_code(both);
  ASSERT_EQ(scan.status, QrScanStatus::kRead);
  // Which of the two is read is left open; a mixture of both texts or a failure is what the test
  // rules out.
  EXPECT_TRUE(scan.text == "orba://premier" || scan.text == "orba://second") << scan.text;
}

}  // namespace
}  // namespace orbanite::app
