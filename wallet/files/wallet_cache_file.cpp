#include "wallet/files/wallet_cache_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "primitives/json/writer.h"
#include "wallet/chain/block_cache.h"
#include "wallet/error/app_error.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/file_lock.h"
#include "wallet/files/wallet_paths.h"

namespace orbanite {
namespace {

constexpr std::string_view kPayloadsOpen = "\"my_decrypted_payloads\":{";
constexpr std::string_view kSpentOpen = "},\"known_spent_key_images\":[";
constexpr std::string_view kUsedOpen = "],\"known_used_wots_pubkeys\":[";
constexpr std::string_view kClose = "]}";

// The text up to the payload map's body: the two positions, then the opening.
std::string text_head(const WalletCache& cache) {
  json::Writer out;
  out.begin_object();
  json::write_u64_field(out, "last_scanned_height", cache.last_scanned_height);
  json::write_u64_field(out, "last_scanned_micro_index", cache.last_scanned_micro_index);
  std::string head = std::move(out).finish();
  head += ',';
  head += kPayloadsOpen;
  return head;
}

// The whole text, and where its bodies are. Outside strings the writer puts
// every quote bare and inside them escaped, so the member names are found
// where they stand, in their order, and nowhere in a value.
CacheText full_text(const WalletCache& cache) {
  CacheText made{cache.to_json()};
  const std::string& text = made.text;
  const std::size_t payloads = text.find(kPayloadsOpen);
  const std::size_t spent = payloads == std::string::npos ? payloads : text.find(kSpentOpen, payloads);
  const std::size_t used = spent == std::string::npos ? spent : text.find(kUsedOpen, spent);
  if (used == std::string::npos || !text.ends_with(kClose)) return made;  // no layout: the next save encodes all
  made.payloads_begin = payloads + kPayloadsOpen.size();
  made.payloads_end = spent;
  made.spent_begin = spent + kSpentOpen.size();
  made.spent_end = used;
  made.used_begin = used + kUsedOpen.size();
  made.used_end = text.size() - kClose.size();
  return made;
}

bool has_layout(const CacheText& text) { return text.used_end != 0; }

// What `now` adds to `before`, as the bodies' tails (",..." or nothing), or
// nothing at all when `now` drops or changes an entry of `before`.
struct Additions {
  std::string payloads, spent, used;
  bool empty() const { return payloads.empty() && spent.empty() && used.empty(); }
};

template <typename Set>
std::optional<std::string> set_additions(const Set& now, const Set& before) {
  if (now.size() < before.size()) return std::nullopt;
  json::Writer out;
  out.begin_array();
  std::size_t kept = 0;
  for (const std::string& text : now) {
    if (before.contains(text)) {
      ++kept;
    } else {
      out.string(text);
    }
  }
  out.end_array();
  if (kept != before.size()) return std::nullopt;
  std::string list = std::move(out).finish();
  return list.substr(1, list.size() - 2);
}

std::optional<Additions> additions(const WalletCache& now, const WalletCache& before) {
  if (now.my_decrypted_payloads.size() < before.my_decrypted_payloads.size()) return std::nullopt;
  for (const auto& [capsule, payload] : before.my_decrypted_payloads) {
    const auto found = now.my_decrypted_payloads.find(capsule);
    if (found == now.my_decrypted_payloads.end() || found->second != payload) return std::nullopt;
  }
  Additions added;
  json::Writer out;
  out.begin_object();
  for (const auto& [capsule, payload] : now.my_decrypted_payloads) {
    if (before.my_decrypted_payloads.contains(capsule)) continue;
    out.key(capsule);
    out.string(payload);
  }
  out.end_object();
  std::string map = std::move(out).finish();
  added.payloads = map.substr(1, map.size() - 2);
  auto spent = set_additions(now.known_spent_key_images, before.known_spent_key_images);
  auto used = set_additions(now.known_used_wots_pubkeys, before.known_used_wots_pubkeys);
  if (!spent || !used) return std::nullopt;
  added.spent = std::move(*spent);
  added.used = std::move(*used);
  return added;
}

// `text` made the text of `cache`, which holds what it held and `added`:
// each addition goes at the end of its body and the positions are written
// again, in place, from the last body back, so only what follows an
// insertion moves.
void splice_text(CacheText& made, const WalletCache& cache, const Additions& added) {
  std::string& text = made.text;
  const std::size_t more = added.payloads.size() + added.spent.size() + added.used.size() + 3 + 64;
  // Room for the next saves too, so the text is not copied on each.
  if (text.capacity() < text.size() + more) text.reserve((text.size() + more) * 5 / 4);
  const auto append = [&](std::size_t begin, std::size_t& end, const std::string& tail) -> std::size_t {
    if (tail.empty()) return 0;
    const std::size_t before = text.size();
    if (end > begin) text.insert(end, 1, ',').insert(end + 1, tail);
    else text.insert(end, tail);
    const std::size_t grown = text.size() - before;
    end += grown;
    return grown;
  };
  append(made.used_begin, made.used_end, added.used);
  const std::size_t spent_grown = append(made.spent_begin, made.spent_end, added.spent);
  made.used_begin += spent_grown;
  made.used_end += spent_grown;
  const std::size_t payloads_grown = append(made.payloads_begin, made.payloads_end, added.payloads);
  for (std::size_t* at : {&made.spent_begin, &made.spent_end, &made.used_begin, &made.used_end}) *at += payloads_grown;
  const std::string head = text_head(cache);
  const std::size_t old_head = made.payloads_begin;
  text.replace(0, old_head, head);
  for (std::size_t* at : {&made.payloads_begin, &made.payloads_end, &made.spent_begin, &made.spent_end,
                          &made.used_begin, &made.used_end})
    *at = *at + head.size() - old_head;
}

// Kept with the chain data the process holds in memory (BLOCK_CACHE).
HeldCaches& held_caches() { return BLOCK_CACHE().scan_caches; }

// The file's cache as it is under `stamp` (taken before the read): the held
// one, or the file read and parsed, then held. The empty cache when there is
// no usable file.
std::shared_ptr<const WalletCache> cache_in_file(const std::filesystem::path& path, const WalletCacheStamp& stamp) {
  if (auto held = held_caches().find(path, stamp)) return held->cache;
  auto read = std::make_shared<WalletCache>();
  const FileContent text = read_whole_file(path, kMaxScanCacheFileBytes);
  if (text) {
    if (auto cache = WalletCache::from_json(*text)) *read = std::move(cache).value();
  }
  // Read after the stamp was taken: a write in between leaves it held under
  // the old stamp, which the file no longer has, so it is never used. A read
  // that failed is tried again by the next load.
  if (text) held_caches().keep(path, {stamp, read, nullptr});
  return read;
}

}  // namespace

WalletCache load_wallet_cache(std::string_view wallet) {
  WalletCacheStamp stamp;
  return load_wallet_cache(wallet, stamp);
}

Result<void> save_wallet_cache(std::string_view wallet, const WalletCache& cache) {
  auto path = wallet_cache_path(wallet);
  if (!path) return fail(path.error());
  return write_text_file(*path, cache.to_json());
}

// Takes the further scan position of the two and the union of the entries: heights 120 and 150
// give 150. For a capsule in both, emplace keeps the payload of `into`.
void merge_wallet_cache(WalletCache& into, const WalletCache& other) {
  into.last_scanned_height = std::max(into.last_scanned_height, other.last_scanned_height);
  into.last_scanned_micro_index = std::max(into.last_scanned_micro_index, other.last_scanned_micro_index);
  for (const auto& [capsule, payload] : other.my_decrypted_payloads) into.my_decrypted_payloads.emplace(capsule, payload);
  into.known_spent_key_images.insert(other.known_spent_key_images.begin(), other.known_spent_key_images.end());
  into.known_used_wots_pubkeys.insert(other.known_used_wots_pubkeys.begin(), other.known_used_wots_pubkeys.end());
}

WalletCache load_wallet_cache(std::string_view wallet, WalletCacheStamp& stamp) {
  stamp = {};
  auto path = wallet_cache_path(wallet);
  if (!path) return WalletCache{};
  stamp = file_stamp(*path);
  return *cache_in_file(*path, stamp);
}

Result<void> save_wallet_cache_merged(std::string_view wallet, const WalletCache& cache,
                                      const WalletCacheStamp* loaded) {
  return save_wallet_cache_merged(wallet, WalletCache(cache), loaded);
}

Result<void> save_wallet_cache_merged(std::string_view wallet, WalletCache&& cache,
                                      const WalletCacheStamp* loaded) {
  auto path = wallet_cache_path(wallet);
  if (!path) return fail(path.error());
  const auto lock = ExclusiveLock::on_folder(path->parent_path());
  if (!lock) return fail(os_error_text(lock.error()));
  auto saved = std::make_shared<WalletCache>(std::move(cache));
  const WalletCacheStamp now = file_stamp(*path);
  const std::optional<HeldCaches::Held> held = held_caches().find(*path, now);
  if (!(loaded && loaded->exists && now == *loaded))
    merge_wallet_cache(*saved, held ? *held->cache : *cache_in_file(*path, now));

  // The text this process wrote last, still the file's: only what was
  // added is encoded, and with nothing added nothing is written.
  std::shared_ptr<CacheText> text;
  if (held && held->text && has_layout(*held->text)) {
    if (const auto added = additions(*saved, *held->cache)) {
      if (added->empty() && saved->last_scanned_height == held->cache->last_scanned_height &&
          saved->last_scanned_micro_index == held->cache->last_scanned_micro_index)
        return {};
      text = held->text;
      splice_text(*text, *saved, *added);
    }
  }
  if (!text) text = std::make_shared<CacheText>(full_text(*saved));
  auto written = write_text_file(*path, text->text);
  // Under the lock no other save can come between the write and its stamp.
  held_caches().keep(*path, {written ? file_stamp(*path) : WalletCacheStamp{}, std::move(saved), std::move(text)});
  return written;
}

}  // namespace orbanite
