/*
 * These tests fix the JSON texts of the wallet's records and the way their secrets are copied,
 * moved and wiped. Writers are compared with exact texts, and readers with the record that was
 * written or with hand-written input. Fault tables give a reader one bad text at a time and
 * compare only the start of the error, because the column number follows it. A struct may be read
 * from an object or from an array of its values in member order; unknown members of an object are
 * skipped and missing required ones are errors.
 */
#include "primitives/records/wallet_records.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <string>

namespace orbanite {
namespace {

// The values differ from one another, so two swapped members would show. The mnemonic carries
// accented letters, the address holds both '_' and '-', and the index is the largest 32-bit value.
WalletKeys sample_keys() {
  WalletKeys keys;
  keys.mnemonic = "abaisser abandon abdiquer abeille abolir aborder aboutir aboyer abrasif abreuver élève Été";
  keys.btc_address = "tb1qexample";
  keys.btc_pubkey_hex = "02ab";
  keys.orba_address = "b64_-url";
  keys.master_seed_hex = "00ff";
  keys.kyber_secret_hex = "beef";
  keys.wots_index = 4294967295u;
  return keys;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned. An empty prefix matches any text, which is why the tables test for it separately.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

TEST(WalletKeysJson, WritesTheVaultPlaintextAndReadsItBack) {
  const WalletKeys keys = sample_keys();
  const std::string text = keys.to_json();
  EXPECT_EQ(text,
            "{\"mnemonic\":\"abaisser abandon abdiquer abeille abolir aborder aboutir aboyer abrasif abreuver "
            "\xc3\xa9l\xc3\xa8ve \xc3\x89t\xc3\xa9\",\"btc_address\":\"tb1qexample\",\"btc_pubkey_hex\":\"02ab\","
            "\"orba_address\":\"b64_-url\",\"master_seed_hex\":\"00ff\",\"kyber_secret_hex\":\"beef\","
            "\"wots_index\":4294967295}");
  const auto back = WalletKeys::from_json(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, keys);

  // Texts made only of bytes that need escapes take six bytes per byte.
  WalletKeys escaped = keys.clone();
  escaped.mnemonic = std::string(300, '\x01');
  escaped.kyber_secret_hex = std::string(300, '"');
  const std::string escaped_text = escaped.to_json();
  EXPECT_NE(escaped_text.find("\"mnemonic\":\"\\u0001\\u0001"), std::string::npos);
  const auto escaped_back = WalletKeys::from_json(escaped_text);
  ASSERT_TRUE(escaped_back) << escaped_back.error();
  EXPECT_EQ(*escaped_back, escaped);
}

TEST(WalletKeysJson, ReadingFaults) {
  struct Case {
    std::string text;
    std::string error_prefix;  // empty: reads
  };
  // The object is left open and without wots_index, so that a case can append its own ending.
  const std::string head = R"({"mnemonic":"m","btc_address":"a","btc_pubkey_hex":"p","orba_address":"o",)"
                           R"("master_seed_hex":"s","kyber_secret_hex":"k")";
  // The nested extra member must be skipped whole. 4294967296 is one more than a u32 holds and
  // must be refused rather than wrapped to 0. A repeated member is an error, not an overwrite, and
  // text after the closing brace fails even though the object itself is complete.
  const Case cases[] = {
      {head + R"(,"wots_index":0,"extra":{"a":[1]}})", ""},
      {R"(["m","a","p","o","s","k",7])", ""},
      {head + "}", "missing field `wots_index` at line 1 column "},
      {R"({"btc_address":"a","btc_pubkey_hex":"p","orba_address":"o","master_seed_hex":"s","kyber_secret_hex":"k"})",
       "missing field `mnemonic` at line 1 column "},
      {head + R"(,"wots_index":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column "},
      {head + R"(,"wots_index":-1})", "invalid value: integer `-1`, expected u32 at line 1 column "},
      {head + R"(,"wots_index":1,"wots_index":2})", "duplicate field `wots_index` at line 1 column "},
      {R"(["m","a","p","o","s","k"])", "invalid length 6, expected struct WalletKeys with 7 elements at line 1 column "},
      {R"("m")", "invalid type: string, expected struct WalletKeys at line 1 column "},
      {head + R"(,"wots_index":0} x)", "trailing characters at line 1 column "},
  };
  for (const Case& c : cases) {
    const auto keys = WalletKeys::from_json(c.text);
    // The streamed message is evaluated only when the check fails, so error() is not asked of a
    // successful result.
    if (c.error_prefix.empty()) {
      EXPECT_TRUE(keys) << c.text << ": " << keys.error();
    } else {
      ASSERT_FALSE(keys) << c.text;
      EXPECT_TRUE(starts_with(keys.error(), c.error_prefix)) << c.text << "\n" << keys.error();
    }
  }
}

// Number faults quote the offending value, as in `4294967296`, but a misplaced text may only be
// named by its type. The inputs put a text where the index belongs, in array and object form, and
// in place of the whole record. Two of them contain escapes, which take a different path through a
// JSON reader than plain text.
TEST(WalletKeysJson, ErrorsNeverQuoteTheVaultTexts) {
  // The error reaches the status line: a misplaced secret must not appear in it.
  for (const char* text : {R"(["m","a","p","o","s","k","kyber\"secret\\"])", R"({"wots_index":"kyber\u0022secret"})",
                           R"(["m","a","p","o","s","k","kybersecret"] )", R"("kybersecret")"}) {
    const auto keys = WalletKeys::from_json(text);
    ASSERT_FALSE(keys) << text;
    // The word is searched for anywhere in the message, so a partial quotation is caught too.
    EXPECT_EQ(keys.error().find("secret"), std::string::npos) << keys.error();
    EXPECT_TRUE(starts_with(keys.error(), "invalid type: string, expected ")) << keys.error();
  }
}

// An empty string says nothing about the bytes it held before, so the test reads the storage
// itself, once on the heap and once inside the string object.
TEST(WalletKeys, WipingOverwritesTheSecretBuffersInPlace) {
  WalletKeys keys = sample_keys();
  keys.kyber_secret_hex.assign(4800, 'k');  // on the heap
  keys.mnemonic = "court";                  // inside the string itself
  // These pointers must be taken before the wipe and stay valid only while the strings keep their
  // buffers; assigning to either string in between could leave them dangling.
  const char* secret = keys.kyber_secret_hex.data();
  const char* mnemonic = keys.mnemonic.data();
  keys.wipe_secrets();
  // The buffers are still the records' own (clear() keeps them): read them.
  EXPECT_EQ(std::string(secret, 4800), std::string(4800, '\0'));
  EXPECT_EQ(std::string(mnemonic, 5), std::string(5, '\0'));
  EXPECT_TRUE(keys.mnemonic.empty());
  EXPECT_TRUE(keys.kyber_secret_hex.empty());
  EXPECT_TRUE(keys.master_seed_hex.empty());
  EXPECT_EQ(keys.btc_address, "tb1qexample");  // public members stay
  EXPECT_EQ(keys.wots_index, 4294967295u);
}

TEST(WalletKeys, CopiesAreIndependentAndMovesLeaveNoSecretBehind) {
  const WalletKeys original = sample_keys();
  WalletKeys copy = original.clone();
  // Changing one letter of the clone must not reach the original.
  copy.mnemonic[0] = 'X';
  EXPECT_NE(copy.mnemonic, original.mnemonic);

  WalletKeys short_secrets = original.clone();
  short_secrets.master_seed_hex = "00ff";  // short text: moving it copies the bytes and leaves them behind
  // The pointer leads into short_secrets itself, which outlives the move, so the bytes can still
  // be read afterwards.
  const char* left_behind = short_secrets.master_seed_hex.data();
  WalletKeys moved(std::move(short_secrets));
  EXPECT_EQ(moved.master_seed_hex, "00ff");
  // The move has to overwrite the source's bytes; setting its length to zero would leave "00ff"
  // readable.
  EXPECT_EQ(std::string(left_behind, 4), std::string(4, '\0'));
  EXPECT_TRUE(short_secrets.mnemonic.empty());  // NOLINT(bugprone-use-after-move)

  WalletKeys assigned;
  // Move assignment is separate code from the move constructor and has to empty its source as
  // well.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.master_seed_hex, "00ff");
  EXPECT_TRUE(moved.master_seed_hex.empty());  // NOLINT(bugprone-use-after-move)
  // The target already holds keys here, so assignment must replace old contents and not only fill
  // an empty record.
  assigned = original.clone();
  EXPECT_EQ(assigned, original);
  // An accidental copy of the keys fails to compile, so a duplicate of the secrets can be made
  // only where clone() is written out.
  static_assert(!std::is_copy_constructible_v<WalletKeys> && !std::is_copy_assignable_v<WalletKeys>,
                "keys are copied with clone() only");
}

// An empty cache still writes all five members, with zeros, an empty object and empty arrays, and
// this text reads back as an equal cache.
TEST(WalletCacheJson, EmptyCacheAndItsSetsAndMap) {
  EXPECT_EQ(WalletCache{}.to_json(),
            R"({"last_scanned_height":0,"last_scanned_micro_index":0,"my_decrypted_payloads":{},)"
            R"("known_spent_key_images":[],"known_used_wots_pubkeys":[]})");
  const auto empty = WalletCache::from_json(WalletCache{}.to_json());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, WalletCache{});

  WalletCache cache;
  // The largest 64-bit value must survive digit for digit. Passing it through a double would round
  // it to 2^64.
  cache.last_scanned_height = 18446744073709551615ull;
  cache.last_scanned_micro_index = 3;
  // The second payload contains quotes, so this round trip also covers escaping inside map values.
  cache.my_decrypted_payloads = {{"cap1", "5|ab|[1,2]"}, {"cap2", "0|cd|MSG:\"salut\""}};
  cache.known_spent_key_images = {"i1", "i2"};
  cache.known_used_wots_pubkeys = {"p1"};
  const auto back = WalletCache::from_json(cache.to_json());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, cache);

  // Repeated names inside a map are data, not struct members: the last value wins, so "c" ends as
  // "second". A repeated set entry collapses into one.
  const auto merged = WalletCache::from_json(
      R"({"last_scanned_height":1,"last_scanned_micro_index":2,"my_decrypted_payloads":{"c":"first","c":"second"},)"
      R"("known_spent_key_images":["i","i"],"known_used_wots_pubkeys":[]})");
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(merged->my_decrypted_payloads, (PayloadMap{{"c", "second"}}));
  EXPECT_EQ(merged->known_spent_key_images, (TextSet{"i"}));

  const auto array_form = WalletCache::from_json(R"([1,2,{"c":"p"},["i"],["k"]])");
  ASSERT_TRUE(array_form) << array_form.error();
  EXPECT_EQ(array_form->known_used_wots_pubkeys, (TextSet{"k"}));
}

// A record may be given as an array, but its payload map may not: [] in that place is a type
// error. Neither a number nor null is accepted where a text is expected, and an array of four
// values is one short.
TEST(WalletCacheJson, ReadingFaults) {
  struct Case {
    const char* text;
    const char* error_prefix;
  };
  const Case cases[] = {
      {R"({"last_scanned_height":1,"last_scanned_micro_index":2,"my_decrypted_payloads":{},"known_spent_key_images":[]})",
       "missing field `known_used_wots_pubkeys` at line 1 column "},
      {R"({"last_scanned_height":1,"last_scanned_micro_index":2,"my_decrypted_payloads":{"c":1},)"
       R"("known_spent_key_images":[],"known_used_wots_pubkeys":[]})",
       "invalid type: integer `1`, expected a string at line 1 column "},
      {R"({"last_scanned_height":1,"last_scanned_micro_index":2,"my_decrypted_payloads":[],)"
       R"("known_spent_key_images":[],"known_used_wots_pubkeys":[]})",
       "invalid type: sequence, expected a map at line 1 column "},
      {R"({"last_scanned_height":1,"last_scanned_micro_index":2,"my_decrypted_payloads":{},)"
       R"("known_spent_key_images":[null],"known_used_wots_pubkeys":[]})",
       "invalid type: null, expected a string at line 1 column "},
      {R"([1,2,{},[]])", "invalid length 4, expected struct WalletCache with 5 elements at line 1 column "},
  };
  for (const Case& c : cases) {
    const auto cache = WalletCache::from_json(c.text);
    ASSERT_FALSE(cache) << c.text;
    EXPECT_TRUE(starts_with(cache.error(), c.error_prefix)) << c.text << "\n" << cache.error();
  }
}

// Seven of the nine order members without the surrounding braces; expires_at and htlc_hash are
// left for the cases to add.
constexpr const char* kOrderHead =
    R"("id":"0a1b2c3d","order_type":"buy","amount_flames":5,"price_sats":6,"btc_address":"tb1","btc_pubkey":"02",)"
    R"("orba_address":"o")";

// In an object the hash may be missing or null, and both read as no value. In an array the
// position must be filled, so null is accepted as the ninth value while eight values are refused.
TEST(OrderJson, OptionalHashAndSignedExpiry) {
  struct Case {
    std::string text;
    std::string error_prefix;  // empty: reads
    std::int64_t expires_at = 0;
    std::optional<std::string> htlc_hash{};
  };
  const std::string head = std::string("{") + kOrderHead;
  // The expiry covers the whole signed 64-bit range: 9223372036854775807 reads and the next
  // integer fails. A fraction such as 1.5 is refused, not cut to 1.
  const Case cases[] = {
      {head + R"(,"expires_at":-5})", "", -5, std::nullopt},
      {head + R"(,"expires_at":9223372036854775807,"htlc_hash":null})", "", INT64_MAX, std::nullopt},
      {head + R"(,"expires_at":-9223372036854775808,"htlc_hash":"hh"})", "", INT64_MIN, "hh"},
      {R"(["i","sell",1,2,"a","p","o",7,null])", "", 7, std::nullopt},
      {R"(["i","sell",1,2,"a","p","o",7,"h"])", "", 7, "h"},
      {R"(["i","sell",1,2,"a","p","o",7])", "invalid length 8, expected struct Order with 9 elements at line 1 column "},
      {head + R"(,"expires_at":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column "},
      {head + R"(,"expires_at":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column "},
      {head + R"(,"expires_at":1,"htlc_hash":5})", "invalid type: integer `5`, expected a string at line 1 column "},
      {head + R"(})", "missing field `expires_at` at line 1 column "},
  };
  for (const Case& c : cases) {
    // Orders are read through the list reader, so the single record is wrapped in brackets. Its
    // errors must come through unchanged, with no list prefix in front.
    const auto list = read_order_list("[" + c.text + "]");
    if (c.error_prefix.empty()) {
      ASSERT_TRUE(list) << c.text << ": " << list.error();
      ASSERT_EQ(list->size(), 1u);
      EXPECT_EQ(list->front().expires_at, c.expires_at) << c.text;
      EXPECT_EQ(list->front().htlc_hash, c.htlc_hash) << c.text;
    } else {
      ASSERT_FALSE(list) << c.text;
      EXPECT_TRUE(starts_with(list.error(), c.error_prefix)) << c.text << "\n" << list.error();
    }
  }
}

TEST(UtxoJson, ExtraMembersSkippedAndU32Index) {
  // The first element is an object with the largest index and value and a nested member to skip;
  // the second is an array. Both forms may stand in one list.
  const auto list = read_utxo_list(
      R"([{"txid":"t1","vout":4294967295,"value":18446744073709551615,"status":{"confirmed":true,"block_height":5}},)"
      R"(["t2",0,1]])");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0), (EsploraUtxo{.txid = "t1", .vout = 4294967295u, .value = 18446744073709551615ull}));
  EXPECT_EQ(list->at(1), (EsploraUtxo{.txid = "t2", .vout = 0, .value = 1}));

  // One past the largest u32 must fail; wrapped, it would name output 0 of the transaction.
  const auto too_big = read_utxo_list(R"([{"txid":"t","vout":4294967296,"value":1}])");
  ASSERT_FALSE(too_big);
  EXPECT_TRUE(starts_with(too_big.error(), "invalid value: integer `4294967296`, expected u32 at line 1 column "))
      << too_big.error();
}

TEST(RecordLists, EmptyNotAListAndFirstBadElement) {
  struct Case {
    std::string text;
    std::string error_prefix;
  };
  const std::string ok_utxo = R"({"txid":"t","vout":1,"value":2})";
  // In the second case two good elements come before the bad one, and the whole list still fails,
  // with no partial result. In the third the list is complete, but more text follows it.
  for (const Case& c : {Case{"{}", "invalid type: map, expected a sequence at line 1 column "},
                        Case{"[" + ok_utxo + "," + ok_utxo + R"(,{"vout":1,"value":2}])",
                             "missing field `txid` at line 1 column "},
                        Case{"[" + ok_utxo + "] []", "trailing characters at line 1 column "}}) {
    const auto utxos = read_utxo_list(c.text);
    ASSERT_FALSE(utxos) << c.text;
    EXPECT_TRUE(starts_with(utxos.error(), c.error_prefix)) << c.text << "\n" << utxos.error();
  }
  // The closing bracket is missing, so input that ends early must not pass as a shorter list.
  EXPECT_FALSE(read_utxo_list("[" + ok_utxo));
  const auto orders = read_order_list("{}");
  ASSERT_FALSE(orders);
  EXPECT_TRUE(starts_with(orders.error(), "invalid type: map, expected a sequence at line 1 column ")) << orders.error();
  // Whitespace around the list is allowed, and an empty list is a success with no elements, not an
  // error.
  const auto no_orders = read_order_list(" []\n");
  ASSERT_TRUE(no_orders) << no_orders.error();
  EXPECT_TRUE(no_orders->empty());
  const auto no_utxos = read_utxo_list("[]");
  ASSERT_TRUE(no_utxos) << no_utxos.error();
  EXPECT_TRUE(no_utxos->empty());
}

TEST(OnsDirectoryJson, BothMapsRequiredAndLastNameWins) {
  // "a" appears twice and keeps "y", the later value. The unknown member "count" is skipped.
  const auto directory = OnsDirectory::from_json(
      R"({"domains":{"seed.orba":"1.2.3.4:8080|k","a":"x","a":"y"},"owners":{"seed.orba":"own"},"count":2})");
  ASSERT_TRUE(directory) << directory.error();
  EXPECT_EQ(directory->domains, (TextMap{{"seed.orba", "1.2.3.4:8080|k"}, {"a", "y"}}));
  EXPECT_EQ(directory->owners, (TextMap{{"seed.orba", "own"}}));

  const auto empty = OnsDirectory::from_json(R"({"domains":{},"owners":{}})");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, OnsDirectory{});

  // A missing map is an error and is not read as an empty one, so a truncated answer cannot pass
  // for a directory without owners.
  const auto no_owners = OnsDirectory::from_json(R"({"domains":{}})");
  ASSERT_FALSE(no_owners);
  EXPECT_TRUE(starts_with(no_owners.error(), "missing field `owners` at line 1 column ")) << no_owners.error();

  // In array form the position decides: domains first, then owners.
  const auto array_form = OnsDirectory::from_json(R"([{"d":"v"},{"d":"o"}])");
  ASSERT_TRUE(array_form) << array_form.error();
  EXPECT_EQ(array_form->owners.at("d"), "o");
}

TEST(OnsRequestJson, ActionByNameAndSignatureAsOneEscapedText) {
  OnsRequest request{.account_address = "acct",
                     .sender_pubkey = "s",
                     .next_pubkey = "n",
                     .action = OnsAction::StorageProof,
                     .domain_name = "moi.orba",
                     .record_data = "1.2.3.4:80|k",
                     .amount = 0,
                     .fee = 18446744073709551615ull,
                     .signature = R"({"chains":["ab","cd"]})"};
  // The signature is itself JSON, but it goes out as one string with its quotes escaped, not as a
  // nested object. The action is written by name, and the fee keeps all its digits.
  EXPECT_EQ(request.to_json(),
            R"({"account_address":"acct","sender_pubkey":"s","next_pubkey":"n","action":"StorageProof",)"
            R"("domain_name":"moi.orba","record_data":"1.2.3.4:80|k","amount":0,"fee":18446744073709551615,)"
            R"("signature":"{\"chains\":[\"ab\",\"cd\"]}"})");
  struct Case {
    OnsAction action;
    const char* name;
  };
  // Only the action changes between rounds. The search includes both quotes and the comma, so the
  // name must match in full and not just as the start of a longer one.
  for (const Case& c : {Case{OnsAction::Register, "Register"}, Case{OnsAction::Update, "Update"},
                        Case{OnsAction::Transfer, "Transfer"}, Case{OnsAction::Withdraw, "Withdraw"},
                        Case{OnsAction::StorageLock, "StorageLock"}, Case{OnsAction::StorageProof, "StorageProof"}}) {
    request.action = c.action;
    EXPECT_NE(request.to_json().find(std::string("\"action\":\"") + c.name + "\","), std::string::npos) << c.name;
  }
}

TEST(SwapSecretsJson, WrittenAsOneObjectAndReadBack) {
  SwapSecrets secrets;
  // h2 goes in first but h1 is written first: the output follows key order, so the same secrets
  // give the same text whatever the order of insertion.
  secrets.emplace("h2", SecretString("s2"));
  secrets.emplace("h1", SecretString("s1"));
  const std::string text = write_swap_secrets(secrets);
  EXPECT_EQ(text, R"({"h1":"s1","h2":"s2"})");
  const auto back = read_swap_secrets(text);
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ(back->at("h1").view(), "s1");
  EXPECT_EQ(back->at("h2").view(), "s2");
  // Copies are explicit and independent.
  SwapSecrets copy = clone_swap_secrets(secrets);
  // Wiping the copy must leave the original's s1 intact, which shows that the two do not share
  // storage.
  copy.at("h1").wipe();
  EXPECT_EQ(secrets.at("h1").view(), "s1");
  EXPECT_EQ(write_swap_secrets({}), "{}");
  // A secret must be a text, and the outer value must be an object: the array form that the
  // records accept is refused here.
  EXPECT_FALSE(read_swap_secrets(R"({"h":1})"));
  EXPECT_FALSE(read_swap_secrets(R"(["h"])"));
}

}  // namespace
}  // namespace orbanite
