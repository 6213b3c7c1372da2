// The transfer's build seen from both ends: every output opened with the
// recipient's or the wallet's own Kyber key, amounts and blindings balanced,
// commitments that open to their amounts, one shared ring with the right key
// images, and signatures that verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "operations/pipeline/output_memo.h"
#include "operations/pipeline/spend_recipes.h"
#include "operations/pipeline/transfer_build.h"
#include "primitives/aead/aes_gcm.h"
#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/kyber/kem.h"
#include "primitives/lattice/lattice.h"
#include "primitives/ring/ring.h"
#include "primitives/signing/signing.h"
#include "tests/support/wots_verifier.h"

namespace orbanite::ops {
namespace {

// Builds whole transfers in memory and takes them apart again with the secret keys of both ends.
// make_wallet derives a key pair, add_coin seals a coin to the wallet and places it, read back, in
// a CoinSelection, and the fixture's request() joins coins, decoys and keys into one
// TransferBuildRequest. A test alters that request, moves it into build_signed_transfer and
// inspects the Result, with open_output and commitment_opens where the outputs matter. The move
// consumes the request, so whatever a later check compares against is copied out first.
struct TestWallet {
  kyber::KeyPair kyber;
  std::string address;
};

// The seed is one byte repeated 64 times, so a fill gives the same pair on each run and two fills
// give two wallets. The address is the bare base64url of the public key; request() adds "pq_orba_"
// for the recipient and passes the own address bare.
TestWallet make_wallet(std::uint8_t fill) {
  TestWallet wallet{kyber::keypair_derand(Bytes(64, fill)), {}};
  wallet.address = base64url_encode(wallet.kyber.public_key);
  return wallet;
}

// Undoes the sealing in order: hex, Kyber decapsulation, AES-GCM, memo text. A failure at any
// stage gives nullopt, which lets a test use the result as "this key does not open this output".
std::optional<OutputMemo> open_output(const TransactionOutput& output, const SecretBytes& secret_key) {
  const std::optional<Bytes> capsule = hex_decode(output.kyber_capsule);
  const std::optional<Bytes> vault = hex_decode(output.aes_vault);
  if (!capsule || !vault) return std::nullopt;
  kyber::KemResult<SecretBytes> shared = kyber::decapsulate(secret_key, *capsule);
  if (!shared.ok()) return std::nullopt;
  // Kyber answers a capsule made for another key with an unrelated shared secret, not with an
  // error, so it is the GCM tag checked here that turns the wrong wallet away.
  const std::optional<SecretBytes> memo = aes256gcm_open(*shared, *vault);
  if (!memo) return std::nullopt;
  return read_output_memo(as_text(memo->view()));
}

// The words are unsigned, so negative noise sits just below 2^64. The two ranges together mean -12
// to 12: 2^64 - 3 passes as -3, while 13 fails.
bool is_noise(std::uint64_t v) { return v <= 12 || v >= 0 - std::uint64_t{12}; }

// t - A·s - amount·e0 is noise in every word.
bool commitment_opens(const LWECommitment& commitment, Amount amount, const lattice::LweVector& blinding) {
  // Checked before the loop, which indexes t_vector up to the dimension. The blinding has no such
  // check: the caller must pass kLweDimension words.
  if (commitment.t_vector.size() != lattice::kLweDimension) return false;
  const lattice::CommitmentMatrix& matrix = lattice::commitment_matrix();
  for (std::size_t d = 0; d < lattice::kLweDimension; ++d) {
    // Products and sums wrap modulo 2^64, and the commitment is defined in that arithmetic, so the
    // overflow is part of the result.
    std::uint64_t inner = 0;
    const auto row = matrix.row(d);
    for (std::size_t i = 0; i < lattice::kLweDimension; ++i) inner += row[i] * blinding[i];
    // The amount enters word 0 alone. For 2345 units, a first word of inner + 2345 - 4 leaves 2^64
    // - 4, which is_noise reads as -4.
    const std::uint64_t rest = commitment.t_vector[d] - inner - (d == 0 ? amount.units() : 0);
    if (!is_noise(rest)) return false;
  }
  return true;
}

// Words span the full 64-bit range, so sums of blindings wrap; input and output sums stay
// comparable because both wrap the same way.
lattice::LweVector random_blinding() {
  lattice::LweVector words(lattice::kLweDimension);
  for (std::uint64_t& word : words) word = random_u64();
  return words;
}

// A coin of the wallet: an output sealed to its own key, then read back as
// the scan would select it.
void add_coin(CoinSelection& selection, const TestWallet& wallet, std::uint64_t amount, std::uint64_t height = 0) {
  // Drawn afresh for each coin and kept here, so that the blinding read back from the memo can be
  // compared with it before it is moved into the selection.
  const lattice::LweVector blinding = random_blinding();
  Expected<TransactionOutput, SealFailure> sealed =
      seal_value_output(Amount::from_units(amount), blinding, wallet.kyber.public_key, "pq_orba_");
  ASSERT_TRUE(sealed.ok());
  std::optional<OutputMemo> memo = open_output(*sealed, wallet.kyber.secret_key);
  ASSERT_TRUE(memo.has_value());
  ASSERT_EQ(memo->blinding, blinding);
  // The amount and blinding come from the opened memo, as they would in a real scan, and not from
  // the arguments. The ASSERT macros leave this helper alone on failure; the calling test goes on.
  ASSERT_TRUE(selection
                  .add({sealed->kyber_capsule, sealed->lattice_commitment.t_vector, memo->amount, height},
                       std::move(memo->blinding))
                  .ok());
}

// The index is written over the tail of the zeros, so the ids differ while their length stays 64 +
// 1 + 128 = 193: index 12 ends in "012". Distinct ids matter because the ring test counts distinct
// keys. A count of 0 gives an empty list.
std::vector<std::string> fake_decoys(std::size_t count) {
  std::vector<std::string> decoys;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = std::string(64, 'd') + "_" + std::string(128, '0');
    const std::string digits = std::to_string(i);
    text.replace(text.size() - digits.size(), digits.size(), digits);
    decoys.push_back(text);
  }
  return decoys;
}

// Uppercase digits fail. An empty text passes, so the callers compare the length separately.
bool is_lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

class TransferBuild : public ::testing::Test {
 protected:
  // The fee is fixed at 1000, so the coins must reach amount + 1000, and what lies above that
  // comes back as change.
  TransferBuildRequest request(std::uint64_t amount, std::vector<std::uint64_t> coins, unsigned threads = 0) {
    TransferBuildRequest r;
    r.recipient = "pq_orba_" + recipient_.address;
    r.own_address = own_.address;
    r.amount = Amount::from_units(amount);
    r.fee = Amount::from_units(1000);
    for (std::uint64_t coin : coins) add_coin(r.selection, own_, coin);
    r.decoys = fake_decoys(63);
    // A clone, since the request is moved away while own_ must keep its key to open the change and
    // recompute key images afterwards.
    r.kyber_secret_key = own_.kyber.secret_key.clone();
    // Derived from a fixed seed and index, so requests of one test share the same signing key.
    r.signing_key = wots_keygen_from_seed(seed_, 41);
    r.threads = threads;
    return r;
  }

  const Bytes seed_ = Bytes(32, 0x5e);
  // The two fills must differ: the tests rely on neither wallet opening the other's outputs.
  const TestWallet own_ = make_wallet(0x01);
  const TestWallet recipient_ = make_wallet(0x02);
};

// Thread count and decoy count vary together. With 0 or 10 decoys the build still has to reach a
// ring of 64 distinct keys; with 63 the signer's key completes it.
struct Spread {
  unsigned threads;
  std::size_t decoys;
};

class TransferBuildSpread : public TransferBuild, public ::testing::WithParamInterface<Spread> {};

TEST_P(TransferBuildSpread, EveryOutputOpensAndEverySignatureVerifies) {
  TransferBuildRequest r = request(1234, {5000, 7000}, GetParam().threads);
  r.decoys = fake_decoys(GetParam().decoys);
  // Decoys, signer key and coins are copied here, and the blindings summed below, because the
  // request is gone after the move.
  const std::vector<std::string> decoys = r.decoys;
  const std::string signer_key = r.signing_key.public_key;
  std::vector<SpendableOutput> coins = r.selection.coins();
  lattice::LweVector input_sum(lattice::kLweDimension, 0);
  for (const auto& blinding : r.selection.blindings()) {
    for (std::size_t i = 0; i < input_sum.size(); ++i) input_sum[i] += blinding[i];
  }

  Result<Transaction> built = build_signed_transfer(std::move(r));
  ASSERT_TRUE(built.ok()) << built.error();
  const Transaction& tx = *built;
  EXPECT_TRUE(std::holds_alternative<Standard>(tx.tx_type.kind()));
  EXPECT_EQ(tx.fee, 1000u);
  EXPECT_EQ(tx.public_key, signer_key);

  // 1,234 to the recipient, 12,000 - 2,234 = 9,766 back.
  const std::vector<std::uint64_t> paid = split_into_denominations(Amount::from_units(1234));
  const std::vector<std::uint64_t> change = split_into_denominations(Amount::from_units(9766));
  // The recipient's denominations come first and the change follows, so an output's index alone
  // tells whose key opens it and which amount it holds.
  ASSERT_EQ(tx.outputs.size(), paid.size() + change.size());

  lattice::LweVector output_sum(lattice::kLweDimension, 0);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < tx.outputs.size(); ++i) {
    const TransactionOutput& output = tx.outputs[i];
    const bool to_recipient = i < paid.size();
    const std::uint64_t expected = to_recipient ? paid[i] : change[i - paid.size()];
    std::optional<OutputMemo> memo =
        open_output(output, to_recipient ? recipient_.kyber.secret_key : own_.kyber.secret_key);
    ASSERT_TRUE(memo.has_value()) << i;
    // The other party's key must fail on the same output, which shows it is sealed to one wallet
    // and not merely readable.
    EXPECT_FALSE(open_output(output, to_recipient ? own_.kyber.secret_key : recipient_.kyber.secret_key)) << i;
    EXPECT_EQ(memo->amount.units(), expected) << i;
    EXPECT_TRUE(commitment_opens(output.lattice_commitment, memo->amount, memo->blinding)) << i;
    for (std::size_t w = 0; w < output_sum.size(); ++w) output_sum[w] += memo->blinding[w];
    total += memo->amount.units();

    ASSERT_EQ(output.stealth_address.size(), 8u + 16u);
    EXPECT_TRUE(output.stealth_address.starts_with("pq_orba_"));
    EXPECT_TRUE(is_lower_hex(output.stealth_address.substr(8)));
    // 1088 capsule bytes as hex digits.
    EXPECT_EQ(output.kyber_capsule.size(), 2176u);
    EXPECT_TRUE(is_lower_hex(output.aes_vault));
    // Rewritten from the amount and blinding just read, with 32 zero bytes between them, since its
    // length alone is compared. Around the memo the vault holds a 12-byte nonce and a 16-byte tag,
    // and hex doubles the total.
    const std::size_t memo_size = write_value_memo(memo->amount, Bytes(32), memo->blinding).size();
    EXPECT_EQ(output.aes_vault.size(), 2 * (12 + memo_size + 16)) << i;
  }
  EXPECT_EQ(total + tx.fee, 12000u);
  // Equal word by word modulo 2^64. With this the A·s terms cancel between inputs and outputs,
  // leaving the fee and the noise.
  EXPECT_EQ(output_sum, input_sum);

  // One ring for every input, 64 distinct keys, the signer's among them.
  const Sha512Digest digest = transaction_signing_hash(tx);
  ASSERT_EQ(tx.inputs.size(), coins.size());
  const std::vector<std::string>& ring = tx.inputs[0].mpc_ring.ring_decoys;
  ASSERT_EQ(ring.size(), 64u);
  EXPECT_EQ(std::set<std::string>(ring.begin(), ring.end()).size(), 64u);
  EXPECT_EQ(std::count(ring.begin(), ring.end(), signer_key), 1);
  for (const std::string& decoy : decoys) EXPECT_EQ(std::count(ring.begin(), ring.end(), decoy), 1);
  for (std::size_t i = 0; i < coins.size(); ++i) {
    const MpcRingSignature& signature = tx.inputs[i].mpc_ring;
    EXPECT_EQ(signature.ring_decoys, ring) << i;
    // The image is computed from the coin's capsule and the wallet's Kyber secret key, so the two
    // coins must give two images, as checked after the loop.
    EXPECT_EQ(signature.key_image, output_key_image(coins[i].kyber_capsule, own_.kyber.secret_key)) << i;
    EXPECT_EQ(tx.inputs[i].commitment.t_vector, coins[i].commitment);
    EXPECT_EQ(tx.inputs[i].source_height, 0u);
    EXPECT_TRUE(testing::wots_signature_verifies(signature.real_wots_sig.chains, signer_key, digest)) << i;
    // The root is a left fold, ((k0, k1), k2) and so on, so reordering the ring changes it. A ring
    // of 64 takes 63 hashes.
    std::string running = ring[0];
    for (std::size_t j = 1; j < ring.size(); ++j) running = hash_pair(running, ring[j]);
    EXPECT_EQ(signature.ring_root, running);
  }
  EXPECT_NE(tx.inputs[0].mpc_ring.key_image, tx.inputs[1].mpc_ring.key_image);

  ASSERT_TRUE(tx.wots_signature.has_value());
  EXPECT_TRUE(testing::wots_signature_verifies(tx.wots_signature->chains, signer_key, digest));
  Sha512Digest other = digest;
  // One flipped bit must break the signature; this shows that the verifier used above does tell
  // digests apart.
  other[0] ^= 1;
  EXPECT_FALSE(testing::wots_signature_verifies(tx.wots_signature->chains, signer_key, other));

  // What the node is sent reads back as the same transaction.
  Result<Transaction> reread = Transaction::from_json(tx.to_json());
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(*reread, tx);
}

INSTANTIATE_TEST_SUITE_P(Threads, TransferBuildSpread,
                         ::testing::Values(Spread{1, 63}, Spread{8, 0}, Spread{3, 10}),
                         [](const auto& info) {
                           // GoogleTest takes letters, digits and underscores in these names,
                           // hence "threads8_decoys0".
                           return "threads" + std::to_string(info.param.threads) + "_decoys" +
                                  std::to_string(info.param.decoys);
                         });

TEST_F(TransferBuild, PrefixesAndKindFollowTheFlags) {
  struct Case {
    const char* name;
    bool to_l2, from_l2, timeout, hash;
    const char* paid_prefix;
    const char* change_prefix;
    bool htlc_lock;
  };
  // An HTLC lock needs both the hash and the timeout; one alone stays a plain transfer. to_l2
  // changes the paid prefix and wins over the HTLC one, while from_l2 changes the change prefix.
  const std::vector<Case> cases = {
      {"plain", false, false, false, false, "pq_orba_", "pq_orba_", false},
      {"htlc", false, false, true, true, "htlc_orba_", "pq_orba_", true},
      {"htlc to L2", true, false, true, true, "L2_ORBA_", "pq_orba_", true},
      {"from L2", false, true, false, false, "pq_orba_", "L2_ORBA_", false},
      {"both L2", true, true, false, false, "L2_ORBA_", "L2_ORBA_", false},
      {"hash alone", false, false, false, true, "pq_orba_", "pq_orba_", false},
      {"timeout alone", false, false, true, false, "pq_orba_", "pq_orba_", false},
  };
  for (const Case& c : cases) {
    TransferBuildRequest r = request(1, {1002});  // one output each way
    r.to_l2 = c.to_l2;
    r.from_l2 = c.from_l2;
    if (c.timeout) r.htlc_timeout = 999999;
    if (c.hash) r.htlc_hash = "ab12";
    Result<Transaction> built = build_signed_transfer(std::move(r));
    ASSERT_TRUE(built.ok()) << c.name << ": " << built.error();
    ASSERT_EQ(built->outputs.size(), 2u) << c.name;
    EXPECT_TRUE(built->outputs[0].stealth_address.starts_with(c.paid_prefix)) << c.name;
    EXPECT_TRUE(built->outputs[1].stealth_address.starts_with(c.change_prefix)) << c.name;
    const auto* lock = std::get_if<HTLCLock>(&built->tx_type.kind());
    ASSERT_EQ(lock != nullptr, c.htlc_lock) << c.name;
    if (lock) {
      EXPECT_EQ(lock->hash, "ab12");
      EXPECT_EQ(lock->timeout_block, 999999u);
    }
  }
}

TEST_F(TransferBuild, FailuresAndTheirTexts) {
  // Prefix of the failures reported from the build's CPU stage. Bad destinations, missing funds
  // and a wrapping total carry their own text without it.
  const std::string cpu = "Erreur du thread CPU : ";
  struct Case {
    const char* name;
    std::function<void(TransferBuildRequest&)> change;
    std::uint64_t amount;
    std::vector<std::uint64_t> coins;
    std::string text;
  };
  // Coins of 1004 miss the target 5 + 1000 = 1005, shown with nine decimals as 0.000001005. An
  // amount of 2^64 - 1000 plus the fee wraps to 0, which a coin of 1000 would seem to cover. With
  // the coin of 1005 there is no change, yet an unreadable own address still fails: it is decoded
  // in all cases. "AQE" decodes to two bytes, "AQE=" does not decode.
  const std::vector<Case> cases = {
      {"padded destination", [&](auto& r) { r.recipient = "pq_orba_" + recipient_.address + "="; }, 5, {9000},
       "Adresse ORBA invalide"},
      {"destination not base64url", [&](auto& r) { r.recipient = "pq_orba_a+b/"; }, 5, {9000},
       "Adresse ORBA invalide"},
      {"short destination key",
       [&](auto& r) { r.recipient = "orbanite:pq_orba_" + base64url_encode(Bytes(100, 9)); }, 5, {9000},
       cpu + "Clé du destinataire invalide : 100 octets au lieu de 1184"},
      {"short own key with change", [&](auto& r) { r.own_address = "AQE"; }, 5, {9000},
       cpu + "Clé du portefeuille invalide : 2 octets au lieu de 1184"},
      {"unreadable own address", [&](auto& r) { r.own_address = "AQE="; }, 5, {1005},
       cpu + "Adresse du portefeuille illisible"},
      {"no output at all", [](auto&) {}, 0, {1000}, cpu + "Une transaction doit avoir au moins un output"},
      {"coins below the target", [](auto&) {}, 5, {1004}, "❌ Fonds insuffisants ! Besoin de 0.000001005 ORBA."},
      {"amount plus fee wraps", [](auto&) {}, std::numeric_limits<std::uint64_t>::max() - 999, {1000},
       "❌ Montant trop grand : le montant et les frais dépassent la limite d'un montant."},
      {"short input blinding",
       [](auto& r) {
         CoinSelection short_one;
         // The selection accepts 1023 words; the length is refused later, in the build.
         ASSERT_TRUE(short_one.add(r.selection.coins()[0], lattice::LweVector(1023, 0)).ok());
         r.selection = std::move(short_one);
       },
       5, {9000}, cpu + "Vecteur de blinding d'entrée invalide (moins de 1024 mots)"},
  };
  for (const Case& c : cases) {
    TransferBuildRequest r = request(c.amount, c.coins);
    c.change(r);
    Result<Transaction> built = build_signed_transfer(std::move(r));
    ASSERT_FALSE(built.ok()) << c.name;
    EXPECT_EQ(built.error(), c.text) << c.name;
  }
}

TEST_F(TransferBuild, KeyLengthsAreCheckedOnlyWhereAnOutputIsSealed) {
  // Nothing to the recipient: the destination must decode, not be a key.
  TransferBuildRequest change_only = request(0, {1010});
  change_only.recipient = "pq_orba_AQE";
  Result<Transaction> built = build_signed_transfer(std::move(change_only));
  ASSERT_TRUE(built.ok()) << built.error();
  ASSERT_EQ(built->outputs.size(), 1u);
  EXPECT_EQ(open_output(built->outputs[0], own_.kyber.secret_key)->amount.units(), 10u);

  // Nothing back: the own key is read but its length is not checked.
  TransferBuildRequest exact = request(10, {1010});
  exact.own_address = "AQE";
  built = build_signed_transfer(std::move(exact));
  ASSERT_TRUE(built.ok()) << built.error();
  ASSERT_EQ(built->outputs.size(), 1u);
  EXPECT_EQ(open_output(built->outputs[0], recipient_.kyber.secret_key)->amount.units(), 10u);
}

TEST_F(TransferBuild, RewardCoinsKeepTheirSourceHeight) {
  TransferBuildRequest r = request(5, {});
  add_coin(r.selection, own_, 3000, 77);
  add_coin(r.selection, own_, 10);
  // The 3000 coin alone would cover 1005, but the build spends the whole selection, in the order
  // the coins were added.
  Result<Transaction> built = build_signed_transfer(std::move(r));
  ASSERT_TRUE(built.ok()) << built.error();
  ASSERT_EQ(built->inputs.size(), 2u);
  EXPECT_EQ(built->inputs[0].source_height, 77u);
  EXPECT_EQ(built->inputs[1].source_height, 0u);
}

}  // namespace
}  // namespace orbanite::ops

namespace orbanite::ops {
namespace {

// The lock outputs of the L2 operations: clear outputs first, committed
// under zero blinding, and the change alone carrying the inputs' blinding
// sum, in one output, whatever the number of threads.
TEST_F(TransferBuild, ClearLockOutputsComeFirstAndTheChangeCarriesTheBlindings) {
  for (unsigned threads : {1u, 6u}) {
    TransferBuildRequest r = request(0, {5000, 7000}, threads);
    r.recipient = own_.address;
    r.kind = TransactionType(L2BridgeLock{"pelican", "cle"});
    r.clear_outputs.push_back(ClearOutput{"BRIDGE_L2_PELICAN", "L2_BRIDGE_LOCK", Amount::from_units(2345)});
    // Keeps the change in one piece. With amount 0 the transaction then has exactly the clear
    // output and the change.
    r.split_denominations = false;
    lattice::LweVector input_sum(lattice::kLweDimension, 0);
    for (const auto& blinding : r.selection.blindings()) {
      for (std::size_t i = 0; i < input_sum.size(); ++i) input_sum[i] += blinding[i];
    }
    Result<Transaction> built = build_signed_transfer(std::move(r));
    ASSERT_TRUE(built.ok()) << built.error();
    const Transaction& tx = *built;
    EXPECT_EQ(tx.tx_type, TransactionType(L2BridgeLock{"pelican", "cle"}));
    ASSERT_EQ(tx.outputs.size(), 2u);
    EXPECT_EQ(tx.outputs[0].stealth_address, "BRIDGE_L2_PELICAN");
    EXPECT_EQ(tx.outputs[0].kyber_capsule, "L2_BRIDGE_LOCK");
    EXPECT_EQ(tx.outputs[0].aes_vault, "2345");
    EXPECT_TRUE(commitment_opens(tx.outputs[0].lattice_commitment, Amount::from_units(2345),
                                 lattice::LweVector(lattice::kLweDimension, 0)));
    std::optional<OutputMemo> change = open_output(tx.outputs[1], own_.kyber.secret_key);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->amount.units(), 12000u - 2345u - 1000u);  // one output, not split
    // The clear output is committed under zero blinding and adds nothing, so the change must carry
    // the full sum for the two sides to balance.
    EXPECT_EQ(change->blinding, input_sum);
    EXPECT_TRUE(commitment_opens(tx.outputs[1].lattice_commitment, change->amount, change->blinding));
    // The digest covers the clear output: the signature verifies over it.
    ASSERT_TRUE(tx.wots_signature.has_value());
    EXPECT_TRUE(testing::wots_signature_verifies(tx.wots_signature->chains, tx.public_key,
                                                 transaction_signing_hash(tx)));
  }
}

TEST_F(TransferBuild, ClearOutputsAloneNeedNoBalanceAndTheirSumIsChecked) {
  // 2000 locked plus the fee of 1000 uses the coin up, so no change output exists to carry the
  // blinding, and the build still succeeds.
  TransferBuildRequest r = request(0, {3000});
  r.clear_outputs.push_back(ClearOutput{"L2_STAKE_x", "L2_STAKE_LOCK", Amount::from_units(2000)});
  r.split_denominations = false;
  Result<Transaction> built = build_signed_transfer(std::move(r));
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(built->outputs.size(), 1u);

  TransferBuildRequest wrapping = request(0, {3000});
  // 2^64 - 1 plus 2 wraps to 1, which with the fee would fit in the coin of 3000; the sum has to
  // be refused, not wrapped.
  wrapping.clear_outputs.push_back(ClearOutput{"A", "B", Amount::from_units(~std::uint64_t{0})});
  wrapping.clear_outputs.push_back(ClearOutput{"A", "B", Amount::from_units(2)});
  EXPECT_FALSE(build_signed_transfer(std::move(wrapping)).ok());
}

}  // namespace
}  // namespace orbanite::ops
