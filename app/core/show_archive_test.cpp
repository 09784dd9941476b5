// The archive and delete of the show without a window, on plain files behind the connections'
// interface: refused names, a copy that does not verify, the delete only after a verified archive.
#include "app/core/show_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/show_folder_rules.h"
#include "app/core/test_show_databases.h"
#include "platform/rtl/paths.h"
#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

// Each test starts with a working show and an empty show on disk, since a delete has to put the
// second in the place of the first.
class ShowArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeDatabases::WriteDatabaseFile(databases.FilePath(kAliasShow), "Kreisschau");
    FakeDatabases::WriteDatabaseFile(rtl::MapPath(kEmptyShowFile), "leer");
  }
  // Spells out the expected place of the archived file independently of the folder that Archive
  // returns, so the tests can compare the two.
  std::filesystem::path Archived(const std::string& name) {
    return std::filesystem::path(rtl::MapPath(kArchiveRoot)) / name / kShowFileName;
  }

  kwtest::ScopedKammwerkRoot root;
  FakeDatabases databases;
  // The archive keeps a reference to databases, so it is declared after it and destroyed before
  // it.
  TShowArchive archive{databases};
};

TEST_F(ShowArchiveTest, ArchiveThenDelete) {
  // Nothing archived yet: nothing to delete.
  ASSERT_TRUE(archive.DeleteRefusal("Kreisschau 2025"));
  const TShowArchive::TArchived archived = archive.Archive("Kreisschau 2025");
  EXPECT_EQ(archived.error, "");
  EXPECT_FALSE(archived.reopen_failed);
  EXPECT_TRUE(std::filesystem::exists(Archived("Kreisschau 2025")));
  EXPECT_EQ(archive.VerifiedFolder(), archived.folder);
  // Another show's name was not verified.
  EXPECT_TRUE(archive.DeleteRefusal("Andere Schau"));
  // The refusal for the other name just before has not used up the verification: asking is free of
  // side effects, and the archived show may still be deleted.
  EXPECT_FALSE(archive.DeleteRefusal("Kreisschau 2025"));
  const TShowArchive::TDeleted deleted = archive.Delete("Kreisschau 2025");
  EXPECT_TRUE(deleted.deleted);
  // A delete replaces the file and does not remove it, so a database still has to lie at the
  // show's path.
  EXPECT_TRUE(databases.IsDatabaseFile(databases.FilePath(kAliasShow)));
  // The delete consumes the verification. A second delete of the same name is refused until the
  // show is archived again, even though its archive was complete.
  EXPECT_EQ(archive.VerifiedFolder(), "");
  EXPECT_TRUE(archive.DeleteRefusal("Kreisschau 2025"));
}

TEST_F(ShowArchiveTest, RefusedNamesAndCopiesThatDoNotVerify) {
  EXPECT_EQ(archive.Archive("..").error, "\"..\" kann kein Ordnername sein.");
  // The name is refused before any connection is closed, so a bad name costs the user nothing.
  EXPECT_TRUE(databases.disconnected.empty());
  databases.corrupt_copies = true;
  const TShowArchive::TArchived archived = archive.Archive("Kreisschau 2025");
  // Only the start of the message is pinned; the reason after the line break comes from the check
  // of the copy.
  EXPECT_EQ(archived.error.rfind("Die Ausstellung konnte nicht vollständig ausgelagert werden:\n", 0), 0u);
  EXPECT_EQ(archive.VerifiedFolder(), "");
  // The show's connection has to be opened again after a failed copy too, or the program would go
  // on without its show.
  EXPECT_EQ(databases.connected.back(), kAliasShow);
  // Copies work again from here, so the next failure can come only from the closing.
  databases.corrupt_copies = false;
  databases.failing_disconnect.insert(kAliasShow);
  EXPECT_EQ(archive.Archive("Kreisschau 2025").error, "Die aktive Datenbank konnte nicht geschlossen werden");
}

TEST_F(ShowArchiveTest, ADeleteWhoseArchiveChangedKeepsTheShow) {
  ASSERT_EQ(archive.Archive("Kreisschau 2025").error, "");
  // The show changes after its archive was verified. The delete must compare the files afresh and
  // not rely on the earlier result, or the new entries would be lost.
  FakeDatabases::WriteDatabaseFile(databases.FilePath(kAliasShow), "Kreisschau mit neuen Meldungen");
  const TShowArchive::TDeleted deleted = archive.Delete("Kreisschau 2025");
  EXPECT_FALSE(deleted.deleted);
  ASSERT_TRUE(deleted.refusal);
  EXPECT_EQ(deleted.refusal->first_line, kNoArchiveFile);
  EXPECT_EQ(databases.connected.back(), kAliasShow);
  EXPECT_EQ(archive.VerifiedFolder(), "");
}

TEST_F(ShowArchiveTest, RestoreChecksTheFolderFirst) {
  const TShowArchive::TRestored outside = archive.Restore(root.Path());
  EXPECT_FALSE(outside.restored);
  EXPECT_EQ(outside.failure, "Der gewählte Ordner ist kein Ordner einer ausgelagerten Ausstellung in " +
                                 rtl::MapPath(kArchiveRoot) + ".");
  const std::string empty_folder = (std::filesystem::path(rtl::MapPath(kArchiveRoot)) / "Leer").string();
  std::filesystem::create_directories(empty_folder);
  EXPECT_EQ(archive.Restore(empty_folder).failure, "Im gewählten Ordner gibt es keine Ausstellungsdatenbank Daten.vlt.");
  // Both refusals above came from looking at the folder alone, with every connection still open.
  EXPECT_TRUE(databases.disconnected.empty());
  // An archived show comes back; the model's show bears a name of its own.
  databases.show.Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau 2025'");
  ASSERT_EQ(archive.Archive("Kreisschau 2025").error, "");
  FakeDatabases::WriteDatabaseFile(databases.FilePath(kAliasShow), "eine andere Schau");
  int copying = 0;
  const TShowArchive::TRestored restored =
      archive.Restore(Archived("Kreisschau 2025").parent_path().string(), [&] { ++copying; });
  EXPECT_TRUE(restored.restored) << restored.failure;
  EXPECT_EQ(copying, 1);
  EXPECT_TRUE(databases.IsDatabaseFile(databases.FilePath(kAliasShow)));
  // The show's own connection closes here; one other connection that stays open is enough to stop
  // a restore.
  databases.failing_disconnect.insert(kAliasJudges);
  EXPECT_TRUE(archive.Restore(Archived("Kreisschau 2025").parent_path().string()).disconnect_failed);
}

}  // namespace
}  // namespace kw
