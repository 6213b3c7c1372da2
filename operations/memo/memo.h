// Encrypted memos: a message to another wallet, or the proof of existence of
// a document (its SHA-256, sealed to the wallet itself). Each is a Standard
// transaction that moves no value: one output of amount 0 whose sealed
// payload is "0|{random hex}|{MSG or POE}:{content}", then the change. It
// pays only the fee, through the shared spend steps and the transfer's build
// with a lead output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "operations/common/outcome.h"
#include "operations/pipeline/send_pipeline.h"
#include "primitives/common/amount.h"
#include "primitives/common/result.h"

namespace orbanite::ops {

inline constexpr Amount kMemoFeeL1 = Amount::from_units(1000);
inline constexpr Amount kMemoFeeL2 = Amount::from_units(100);
// The longest content sealed in one memo, in bytes. The memo travels twice
// its size as hex inside a transaction the node must take whole; this keeps
// it a small part of one.
inline constexpr std::size_t kMaxMemoContentBytes = 4096;

enum class MemoKind : std::uint8_t { kMessage, kProof };
std::string_view memo_kind_tag(MemoKind kind);  // "MSG", "POE"

// Refuses content longer than kMaxMemoContentBytes, with a French text that
// gives its length. Empty content is allowed.
Result<void> check_memo_content(std::string_view content);

struct MemoArguments {
  std::string destination;  // an address text: "orbanite:", "pq_orba_", "L2_ORBA_" removed
  MemoKind kind = MemoKind::kMessage;
  std::string content;
  bool on_l2 = false;  // spend L2 coins, give the outputs L2_ORBA_, pay 100 flames
};

// Checks the content and the destination (a 1,184-byte key, else "Adresse
// ORBA invalide") before anything is synced or built, then spends the fee.
SpendResult send_memo_tx(const SpendingWallet& wallet, MemoArguments arguments);

struct MessageRequest {
  std::string recipient;  // as typed: an address, or a name ending in ".orba"
  std::string text;
  bool on_l2 = true;
  SpendingWallet wallet;
};

// Resolves a name ending in ".orba" first (the messages screen shows
// texts::kMemoLookup meanwhile), then seals the message to it. "✅ Message
// envoyé ! (Index WOTS: {})" or the failure text.
Outcome send_message_task(MessageRequest request);

struct NotaryRequest {
  std::string document_hash;  // the document's SHA-256 in lowercase hex
  bool on_l2 = true;
  SpendingWallet wallet;
};

// Seals the hash to the wallet's own key. "✅ Preuve d'Existence gravée !
// (Index WOTS: {})" or the failure text.
Outcome notarize_task(NotaryRequest request);

}  // namespace orbanite::ops
