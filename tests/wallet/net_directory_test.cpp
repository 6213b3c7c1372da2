/*
 * Exercises the download of the ONS directory into a shared map and the lookup of names in it. A
 * fake sequencer serves the directory; fetch_ons_directory fills the map behind
 * ONS_DIRECTORY().lock, and resolve_ons_domain reads it, downloading again on a miss. The tests
 * look at the map, the console, the status text and the requests the fake recorded. Several of
 * them fill the map first, then make a download fail, to show that the old entries survive.
 */
#include "wallet/net/ons_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_remote.h"
#include "wallet/status/status_text.h"

namespace orbanite {
namespace {

using testing::FakeAnswer;
using testing::FakeRemote;
using testing::RemoteRole;

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_fake_remote(remote); }

  // The copy is made while the lock is held, so callers can examine it freely afterwards without
  // the guard.
  OnsDirectoryMap snapshot() {
    std::lock_guard guard(ONS_DIRECTORY().lock);
    return ONS_DIRECTORY().map;
  }
  // Counts what the sequencer received since the last clear_requests(), so a test that fetched
  // beforehand must clear first.
  std::size_t downloads() { return remote.requests_to(RemoteRole::Sequencer).size(); }

  FakeRemote remote;
};

TEST_F(DirectoryTest, KeepsOnlyNamesWithAnOwnerAndReportsTheirCount) {
  // The two lists are joined by name: b.orba has data but no owner, z.orba has an owner but no
  // data, so a.orba and c.orba remain. The console line therefore counts 2, not 3.
  remote.set_directory({{"a.orba", "data a"}, {"b.orba", "data b"}, {"c.orba", "data c"}},
                       {{"a.orba", "owner a"}, {"c.orba", "owner c"}, {"z.orba", "owner only"}});
  ::testing::internal::CaptureStdout();
  fetch_ons_directory();
  const std::string console = ::testing::internal::GetCapturedStdout();

  const auto map = snapshot();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("a.orba").data_text, "data a");
  EXPECT_EQ(map.at("a.orba").owner_text, "owner a");
  EXPECT_EQ(map.at("c.orba").owner_text, "owner c");
  EXPECT_EQ(console, "📖 [ONS] Annuaire téléchargé (2 domaines) depuis " + remote.ons_base_url() + "\n");

  const auto seen = remote.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/ons/directory");
}

TEST_F(DirectoryTest, EachDownloadReplacesTheWholeMap) {
  remote.set_directory({{"a.orba", "1"}, {"b.orba", "2"}}, {{"a.orba", "o"}, {"b.orba", "o"}});
  fetch_ons_directory();
  // a.orba is missing from the second answer and must vanish from the map, which a merge would
  // have kept.
  remote.set_directory({{"b.orba", "3"}}, {{"b.orba", "o"}});
  fetch_ons_directory();
  const auto map = snapshot();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("b.orba").data_text, "3");
}

TEST_F(DirectoryTest, StatusIsNotExaminedAndTheArrayFormReads) {
  // The body parses although the status is 500, and the entry is taken.
  remote.set_directory_answer(FakeAnswer{500, R"({"domains":{"a.orba":"x"},"owners":{"a.orba":"y"}})"});
  fetch_ons_directory();
  EXPECT_EQ(snapshot().size(), 1u);

  // In the array form the first element holds the data texts and the second the owners.
  remote.set_directory_answer(FakeAnswer{200, R"([{"b.orba":"x","c.orba":"z"},{"b.orba":"y","c.orba":"w"}])"});
  fetch_ons_directory();
  const auto map = snapshot();
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.count("b.orba"), 1u);
}

TEST_F(DirectoryTest, FailedDownloadLeavesTheMapAndSaysNothing) {
  remote.set_directory({{"kept.orba", "x"}}, {{"kept.orba", "y"}});
  fetch_ons_directory();
  // A marker that must still be there at the end: failed downloads do not touch the status text.
  set_status_text("avant");

  const std::string answers[] = {
      "<html>erreur</html>",
      R"({"domains":{"a.orba":"x"}})",                       // owners missing
      R"({"domains":{"a.orba":1},"owners":{"a.orba":"y"}})",  // a value that is not a text
      R"({"domains":{},"owners":{}} trailing)",
      "",
  };
  for (const auto& body : answers) {
    remote.set_directory_answer(FakeAnswer{200, body});
    ::testing::internal::CaptureStdout();
    fetch_ons_directory();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << body;
    const auto map = snapshot();
    ASSERT_EQ(map.size(), 1u) << body;
    EXPECT_EQ(map.count("kept.orba"), 1u);
  }
  EXPECT_EQ(get_status_text(), "avant");
}

TEST(DirectoryUnreachable, LeavesTheMapAsItWas) {
  FakeRemote remote;
  testing::use_fake_remote(remote);
  remote.set_directory({{"kept.orba", "x"}}, {{"kept.orba", "y"}});
  fetch_ons_directory();
  NetSettings settings = remote.settings();
  // Nothing listens on this port, so the download fails at the connection and no answer arrives.
  settings.ons_base_url = "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/ons";
  replace_net_settings(settings);
  fetch_ons_directory();
  std::lock_guard guard(ONS_DIRECTORY().lock);
  EXPECT_EQ(ONS_DIRECTORY().map.size(), 1u);
}

TEST(DirectoryCutShort, LeavesTheMapAsItWas) {
  FakeRemote remote;
  testing::use_fake_remote(remote);
  remote.set_directory({{"kept.orba", "x"}}, {{"kept.orba", "y"}});
  fetch_ons_directory();
  // The whole directory of another name, but cut before its end.
  const std::string whole = R"({"domains":{"new.orba":"x"},"owners":{"new.orba":"y"}})";
  // The declared length is 10 bytes more than is sent. The bytes that do arrive are complete,
  // valid JSON, so the short body itself has to be noticed for the old map to survive.
  const testing::ScriptedServer scripted("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(whole.size() + 10) +
                                         "\r\n\r\n" + whole);
  NetSettings settings = remote.settings();
  settings.ons_base_url = "http://" + scripted.host() + "/ons";
  replace_net_settings(settings);
  fetch_ons_directory();
  // Proves that the download reached the scripted server, so the unchanged map is not due to a
  // request that was never made.
  EXPECT_EQ(scripted.connections(), 1u);
  std::lock_guard guard(ONS_DIRECTORY().lock);
  ASSERT_EQ(ONS_DIRECTORY().map.size(), 1u);
  EXPECT_EQ(ONS_DIRECTORY().map.count("kept.orba"), 1u);
}

TEST_F(DirectoryTest, ResolveHitsWithoutDownloading) {
  remote.set_directory({{"alice.orba", "pq_orba_alice"}}, {{"alice.orba", "owner"}});
  fetch_ons_directory();
  // Forgets the download made just above, so that the zero below speaks for the lookup alone.
  remote.clear_requests();
  set_status_text("");

  const auto hit = resolve_ons_domain("alice.orba");
  ASSERT_TRUE(hit) << hit.error();
  EXPECT_EQ(*hit, "pq_orba_alice");
  EXPECT_EQ(downloads(), 0u);
  EXPECT_EQ(get_status_text(), "");
}

TEST_F(DirectoryTest, ResolveDownloadsOnEveryMiss) {
  remote.set_directory({{"alice.orba", "pq_orba_alice"}}, {{"alice.orba", "owner"}});
  // Lookups are exact: case, dots and the suffix must match.
  for (const std::string name : {"bob.orba", "Alice.orba", "alice", "alice.orba."}) {
    remote.clear_requests();
    // Cleared on each round so that the message seen below comes from this lookup and not from the
    // previous one.
    set_status_text("");
    const auto miss = resolve_ons_domain(name);
    ASSERT_FALSE(miss) << name;
    EXPECT_EQ(miss.error(), "Le domaine '" + name + "' n'existe pas.");
    EXPECT_EQ(downloads(), 1u) << name;
    EXPECT_EQ(get_status_text(), "🔄 Téléchargement sécurisé de l'annuaire ONS...");
  }
}

TEST_F(DirectoryTest, ResolveFindsANameThatTheNewDownloadBrings) {
  // No fetch comes first: the lookup misses, downloads the fake's default directory, and finds the
  // name on its second look.
  const auto found = resolve_ons_domain("seed.orba");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, remote.seed_data_text());
  EXPECT_EQ(downloads(), 1u);
}

TEST_F(DirectoryTest, ResolveWithTheSequencerDownIsAMiss) {
  // This body is not JSON, so the map gains nothing and the caller gets the same text as for a
  // name that does not exist.
  remote.set_directory_answer(FakeAnswer{503, "indisponible"});
  const auto miss = resolve_ons_domain("seed.orba");
  ASSERT_FALSE(miss);
  EXPECT_EQ(miss.error(), "Le domaine 'seed.orba' n'existe pas.");
}

}  // namespace
}  // namespace orbanite
