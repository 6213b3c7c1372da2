// Texts of the top bar, the navigation menu and the two modal windows.
#pragma once

#include <string_view>

namespace orbanite::app::texts {

inline constexpr std::string_view kMenuButton = "☰";
inline constexpr std::string_view kThemeToDark = "🌙";  // shown while the light theme is on
inline constexpr std::string_view kThemeToLight = "☀";  // shown while the dark theme is on
inline constexpr std::string_view kNetworkTitle = "ORBANITE NETWORK";

inline constexpr std::string_view kMenuWallets = "🔒 Portefeuilles";
inline constexpr std::string_view kMenuSwitchWallet = "❌ Changer de portefeuille";
inline constexpr std::string_view kMenuSend = "💸 Envoyer des fonds";
inline constexpr std::string_view kMenuHistory = "📜 Historique";
inline constexpr std::string_view kMenuDex = "⚡ DEX";
inline constexpr std::string_view kMenuLottery = "🎰 Loterie";
inline constexpr std::string_view kMenuMessages = "✉ Messages & Notaire";
inline constexpr std::string_view kMenuSequencers = "🌐 Séquenceur L2";
inline constexpr std::string_view kMenuBridge = "🌉 Bridge L1 ↔ L2";
inline constexpr std::string_view kMenuNames = "🏷 Noms de Domaine (ONS)";
inline constexpr std::string_view kMenuSettings = "⚙ Paramètres";
inline constexpr std::string_view kMenuLock = "❌ Verrouiller";

inline constexpr std::string_view kSecretSeedWindowTitle = "🚨 SECRET ABSOLU";
inline constexpr std::string_view kPaymentQrWindowTitle = "📱 Recevoir un paiement";

}  // namespace orbanite::app::texts
