// The window "📱 Recevoir un paiement": the payment code as a QR code, an
// optional amount, copy and save. Drawn by the router while
// `show_payment_qr` is set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/ui/widgets.h"

namespace orbanite::app::ui {

// What the panel reads and edits.
struct ReceivePanelFields {
  const std::string& receive_uri;
  std::string& receive_amount;
  bool& show_payment_qr;
  double coin_price_usd = 0;
  double btc_price_usd = 0;
};

// "💾 Télécharger l'image QR" was pressed: start the save job with these.
struct QrSaveRequest {
  std::string payment_code;
  std::string default_file_name;
};

// The texture name of every QR code the screens show.
inline constexpr std::string_view kQrTextureName = "qr_code_texture";

// The QR code of `text` as a texture of the frame's cache: made again (off
// the main thread) only when the text changes, released once a frame no
// longer asks for it. Nothing without a cache.
gui::TextureLookup qr_texture(gui::TextureCache* textures, std::string_view text,
                              std::string_view name = kQrTextureName);

// The panel, top to bottom, each part centred. Given a `max_height`, the
// QR code shrinks so that the whole panel fits in it (a short display).
std::optional<QrSaveRequest> receive_payment_panel(ReceivePanelFields fields, const Style& style,
                                                   float max_height = 0);

// The window's content: the panel in a vertical group centred horizontally.
std::optional<QrSaveRequest> payment_qr_window(ReceivePanelFields fields, const Style& style, float max_height = 0);

// The content width of the two QR windows (payment, secret seed): the QR
// code's 350 points, less on a narrower window. A window sized to its
// contents is given it, else its width would grow a few points a frame
// from nothing.
float qr_window_width();

// "≈ $ {:.2} USD" of `value`, the same in every locale.
std::string usd_estimate_text(double value);

}  // namespace orbanite::app::ui
