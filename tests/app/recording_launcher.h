// A task launcher that starts nothing and records what it was asked to start.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/state/task_launcher.h"

namespace orbanite::app::testing {

struct RecordingLauncher final : TaskLauncher {
  struct Started {
    std::string kind;
    std::string detail;  // the wallet's address, or the password given
    TaskEndHandle end;
    std::optional<UiSender> sender;
  };
  std::vector<Started> started;
  bool accept = true;  // false: every start fails
  bool throw_on_start = false;

  std::size_t count(std::string_view kind) const {
    std::size_t n = 0;
    for (const auto& s : started) n += s.kind == kind;
    return n;
  }

  bool record(std::string kind, std::string detail, TaskEndHandle end, const UiSender& sender) {
    if (throw_on_start) throw std::runtime_error("start failed");
    if (!accept) return false;
    started.push_back({std::move(kind), std::move(detail), std::move(end), sender});
    return true;
  }

  bool refresh_wallet(WalletKeys keys, double, UiSender sender, GuiContext, TaskEndHandle end) override {
    return record("wallet", keys.orba_address, std::move(end), sender);
  }
  bool build_history(WalletKeys keys, UiSender sender, GuiContext, TaskEndHandle end) override {
    return record("history", keys.orba_address, std::move(end), sender);
  }
  bool scan_messages(WalletKeys keys, UiSender sender, GuiContext, TaskEndHandle end) override {
    return record("inbox", keys.orba_address, std::move(end), sender);
  }
  bool swap_watchtower(std::string, std::string orba_address, SwapSecrets, std::set<std::string>, UiSender sender,
                       GuiContext, TaskEndHandle end) override {
    return record("dex", orba_address, std::move(end), sender);
  }
  bool unlock(SecretString password, UiSender sender) override {
    return record("unlock", password.str(), nullptr, sender);
  }
  bool create_vault(SecretString password, UiSender sender) override {
    return record("create", password.str(), nullptr, sender);
  }
  bool restore_vault(SecretString phrase, SecretString password, UiSender sender) override {
    return record("restore", phrase.str(), nullptr, sender);
  }
  bool reveal_seed(SecretString password, UiSender sender) override {
    return record("reveal", password.str(), nullptr, sender);
  }
};

inline WalletKeys sample_keys(std::string address = "adresse-A", std::uint32_t wots_index = 5) {
  WalletKeys keys;
  keys.mnemonic = "abaisser abandon";
  keys.btc_address = "tb1qexemple";
  keys.orba_address = std::move(address);
  keys.master_seed_hex = "00";
  keys.kyber_secret_hex = "11";
  keys.wots_index = wots_index;
  return keys;
}

}  // namespace orbanite::app::testing
