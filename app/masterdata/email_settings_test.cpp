// The e-mail settings window on a real address file: the round trip, the sealed password (never
// in the clear in any file of the data folder), the key file, and a port that is not a number.
#include "app/core/aliases.h"
#include "app/masterdata/email_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/masterdata/email_settings_password.h"
#include "app/masterdata/email_settings_store.h"
#include "app/masterdata/test_master_data.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// The umlaut takes two bytes in UTF-8 and one in cp1252; the part from "stall" on is plain ASCII
// and the same in both.
constexpr const char* kPassword = "Hühnerstall#2026";

// Each test has a data folder of its own (ctest runs each in a process of its own anyway).
class EmailSettingsTest : public ::testing::Test {
 protected:
  // Runs after each test, so a window or message that was expected but did not appear fails the
  // test even when its own checks passed.
  void TearDown() override {
    EXPECT_TRUE(driver_.Failures().empty());
    EXPECT_TRUE(driver_.PendingExpectations().empty());
  }

  // The texts of the four fields as the window shows them at its next opening.
  std::vector<std::string> FieldsAtOpening() {
    std::vector<std::string> fields;
    // The expectation is set before ShowModal, which returns only once the window is closed. The
    // handler reads the fields while the window is open and then leaves by the close box, so
    // nothing is saved.
    driver_.ExpectWindow("TFStamm_EMail", [&](ui::TForm& f) {
      fields = {window_.CBSMTPServer.Text(), window_.EdSender.Text(), window_.EdPasswort.Text(), window_.EdPort.Text()};
      driver_.CloseBox(f);
    });
    window_.ShowModal();
    return fields;
  }
  void Save(const std::string& server, const std::string& sender, const std::string& password,
            const std::string& port) {
    driver_.ExpectWindow("TFStamm_EMail", [&](ui::TForm&) {
      driver_.Type(window_.CBSMTPServer, server);
      driver_.Type(window_.EdSender, sender);
      driver_.Type(window_.EdPasswort, password);
      driver_.Type(window_.EdPort, port);
      driver_.Click(window_.BtnSpeichern);
    });
    // mrOk shows that the save went through; a refused save would keep the window open.
    EXPECT_EQ(window_.ShowModal(), ui::mrOk);
  }
  // Every file of the data folder, as bytes.
  std::string AllFileBytes() {
    // Joins all files into one string, so a search covers the whole data folder without naming the
    // table's files. The key file is not among them, as it lies under config_.
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_->Root())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  // The members build on each other in this order: xdg_ needs the path of config_, and window_
  // needs the databases of folder_. The variable points the default key file into a temporary
  // folder, away from the user's own.
  std::unique_ptr<kwtest::TMasterDataFolder> folder_ = std::make_unique<kwtest::TMasterDataFolder>();
  kwtest::ScopedTempFolder config_{"kwconfig-"};
  kwtest::ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path()};
  ui::THeadlessDriver driver_;
  TFStamm_EMail window_{folder_->databases};
};

TEST_F(EmailSettingsTest, FirstOpeningIsEmptyAndSavedValuesComeBack) {
  // No row exists yet, so Read returns its defaults and the port shows as "0".
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"", "", "", "0"}));
  EXPECT_EQ(window_.EdPasswort.PasswordChar(), U'*');
  EXPECT_EQ(window_.CBSMTPServer.Items().Count(), 15);
  Save("smtp.example.org", "ausstellung@example.org", kPassword, "587");
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"smtp.example.org", "ausstellung@example.org", kPassword, "587"}));
  // A second save changes the one row.
  Save("mail.example.net", "verein@example.net", "neu", "465");
  // The count tells an update from a second insert, which the fields alone might not show.
  EXPECT_EQ(folder_->Rows(kw::kAliasAddresses, "select count(*) from EMAIL").at(0).at(0), "1");
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"mail.example.net", "verein@example.net", "neu", "465"}));
}

TEST_F(EmailSettingsTest, PasswordIsNeverInTheClearInAFileAndTheKeyFileIsTheOwnersOnly) {
  Save("smtp.example.org", "ausstellung@example.org", kPassword, "587");
  const auto stored = folder_->Rows(kw::kAliasAddresses, "select EML_PASSWORT from EMAIL").at(0).at(0);
  EXPECT_EQ(stored.rfind(TSmtpPasswordCipher::kMark, 0), 0u);
  // The password has 17 bytes, so the sealed form has 12 + 17 + 20 = 49 bytes, in Base64 68
  // characters and with the mark 73.
  EXPECT_GT(stored.size(), 50u) << "the sealed form needs the widened column";
  const auto columns = folder_->databases.Executor().Columns(kw::kAliasAddresses, "EMAIL");
  ASSERT_TRUE(columns);
  for (const TColumnInfo& column : *columns) {
    if (column.name == "EML_PASSWORT") {
      EXPECT_EQ(column.size, TSmtpPasswordCipher::kSealedSize);
    }
  }
  // The commit flushed the file; neither the UTF-8 nor the cp1252 bytes appear anywhere.
  const std::string bytes = AllFileBytes();
  // The counter-check for the searches below: finding the sender proves that the saved row has
  // reached the files being read.
  EXPECT_NE(bytes.find("ausstellung@example.org"), std::string::npos) << "the sender is stored in the clear";
  // This ASCII tail has the same bytes in UTF-8 and cp1252, so it would be found in either
  // encoding.
  EXPECT_EQ(bytes.find("stall#2026"), std::string::npos);
  EXPECT_EQ(bytes.find("H\xfcnerstall"), std::string::npos);
  EXPECT_EQ(bytes.find(kPassword), std::string::npos);
  // The key lies outside the data folder, readable by its owner only.
  const std::string key_file = DefaultPasswordKeyFile();
  // rfind with position 0 tests for a prefix: the key file must lie under the temporary
  // configuration folder.
  EXPECT_EQ(key_file.rfind(config_.Path(), 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(key_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // No message ever showed it.
  for (const std::string& text : driver_.MessageTexts()) EXPECT_EQ(text.find(kPassword), std::string::npos);
}

TEST_F(EmailSettingsTest, LongestPasswordOfFiftyCharactersComesBackWhole) {
  std::string longest;
  // 50 characters make 150 bytes, below the limit of 200. Sealed they are 182 bytes, in Base64 244
  // characters, with the mark 249, which fits the column of 320.
  for (int i = 0; i < 50; ++i) longest += "\xe2\x82\xac";  // "€": three bytes each
  Save("smtp.example.org", "ausstellung@example.org", longest, "465");
  EXPECT_EQ(FieldsAtOpening()[2], longest);
}

TEST_F(EmailSettingsTest, PortThatIsNoNumberSavesNothingAndKeepsTheWindowOpen) {
  Save("smtp.example.org", "ausstellung@example.org", kPassword, "587");
  driver_.ExpectWindow("TFStamm_EMail", [&](ui::TForm& f) {
    // The server is changed along with the port, so a save that stored the valid fields before
    // checking the port would show up at the end.
    driver_.Type(window_.CBSMTPServer, "anders.example.org");
    driver_.Type(window_.EdPort, "58x");
    driver_.ExpectMessage("'58x' ist kein gültiger Integerwert");
    driver_.Click(window_.BtnSpeichern);
    // The handler must still close the window itself, because the refused save leaves it open.
    EXPECT_TRUE(window_.Showing());
    driver_.CloseBox(f);
  });
  window_.ShowModal();
  // Opening the window again reads the row anew, so these are the stored values and not what was
  // typed.
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"smtp.example.org", "ausstellung@example.org", kPassword, "587"}));
}

TEST_F(EmailSettingsTest, WithoutItsKeyFileThePasswordShowsEmptyAndTheNextSaveSealsItAnew) {
  Save("smtp.example.org", "ausstellung@example.org", kPassword, "587");
  // Only the key is gone; the sealed value still stands in the row.
  std::filesystem::remove(DefaultPasswordKeyFile());
  // Only the password is lost: Read fills the other fields without the cipher's help.
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"smtp.example.org", "ausstellung@example.org", "", "587"}));
  // Seal finds no key file and makes one, so the new password opens again afterwards.
  Save("smtp.example.org", "ausstellung@example.org", "wieder", "587");
  EXPECT_TRUE(std::filesystem::exists(DefaultPasswordKeyFile()));
  EXPECT_EQ(FieldsAtOpening()[2], "wieder");
  // A damaged stored value opens as nothing as well.
  folder_->Execute(kw::kAliasAddresses, std::string("update EMAIL set EML_PASSWORT = '") + TSmtpPasswordCipher::kMark + "AAAA'");
  // "AAAA" decodes to 3 bytes, too short for nonce and tag. The key file is intact here, so the
  // value alone is the cause.
  EXPECT_EQ(FieldsAtOpening()[2], "");
}

TEST_F(EmailSettingsTest, PasswordKeptInTheClearByAnEarlierVersionIsSealedAtTheNextSave) {
  // Written past the store, because Write would seal the password. The sender is left out and
  // shows as empty.
  folder_->Execute(kw::kAliasAddresses,
                   "insert into EMAIL (EML_SMTPSERVER, EML_PASSWORT, EML_PORT_SEND) values ('smtp.example.org', 'alt123', 25)");
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"smtp.example.org", "", "alt123", "25"}));
  // Saves without typing anything: the clear password that Open passed through goes from the field
  // back into Seal.
  driver_.ExpectWindow("TFStamm_EMail", [&](ui::TForm&) { driver_.Click(window_.BtnSpeichern); });
  window_.ShowModal();
  const auto stored = folder_->Rows(kw::kAliasAddresses, "select EML_PASSWORT from EMAIL").at(0).at(0);
  EXPECT_EQ(stored.rfind(TSmtpPasswordCipher::kMark, 0), 0u);
  EXPECT_EQ(FieldsAtOpening()[2], "alt123");
}

// The engine's executor, failing every change of the EMAIL row.
class TFailingWrites : public TSqlExecutor {
 public:
  // The real executor is only borrowed and must outlive this object.
  explicit TFailingWrites(TSqlExecutor& real) : real_(real) {}
  void Execute(const std::string& alias, const std::string& sql, const TSqlParams& params) override {
    // Matches the lower-case start of the statements that the store writes. The "alter Table" of
    // the widening and the selects still reach the engine.
    if (sql.rfind("insert", 0) == 0 || sql.rfind("update", 0) == 0) throw rtl::Exception("Schreibfehler");
    real_.Execute(alias, sql, params);
  }
  bool Probe(const std::string& alias, const std::string& select) override { return real_.Probe(alias, select); }
  std::optional<std::vector<TColumnInfo>> Columns(const std::string& alias, const std::string& table) override {
    return real_.Columns(alias, table);
  }
  std::vector<TSqlRow> Query(const std::string& alias, const std::string& select, const TSqlParams& params) override {
    return real_.Query(alias, select, params);
  }
  // Transactions go to the real engine, so the rollback under test is a real one.
  void StartTransaction(const std::string& alias) override { real_.StartTransaction(alias); }
  void Commit(const std::string& alias) override { real_.Commit(alias); }
  void Rollback(const std::string& alias) override { real_.Rollback(alias); }

 private:
  TSqlExecutor& real_;
};

TEST_F(EmailSettingsTest, FailedWriteIsRolledBackAndLeavesNoTransactionOpen) {
  Save("smtp.example.org", "ausstellung@example.org", kPassword, "587");
  // Takes the default key file, which xdg_ has placed under config_.
  TSmtpPasswordCipher cipher;
  TFailingWrites failing(folder_->databases.Executor());
  TEmailSettings changed;
  changed.server = "anders.example.org";
  changed.port = 25;
  // The password of `changed` is empty, so Seal returns an empty text without touching the key
  // file. The exception comes from the update, inside the open transaction, and the guard has to
  // roll back while it passes through.
  EXPECT_THROW(TEmailSettingsStore(failing, cipher).Write(changed), rtl::Exception);
  // The next transaction starts: the failed one was rolled back.
  TTransactionGuard probe(folder_->databases.Executor(), kw::kAliasAddresses);
  EXPECT_EQ(FieldsAtOpening(), (std::vector<std::string>{"smtp.example.org", "ausstellung@example.org", kPassword, "587"}));
}

TEST_F(EmailSettingsTest, KeyFileThatCannotBeWrittenIsShownAndSavesNothing) {
  const std::string blocked = config_.File("kein-ordner");
  // A plain file stands where the configuration folder should be. ReadKeys finds no key file, and
  // MakeKeyFile fails when it tries to make the folder kammwerk below it.
  std::ofstream(blocked) << "x";
  kwtest::ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", blocked);
  driver_.ExpectWindow("TFStamm_EMail", [&](ui::TForm& f) {
    driver_.Type(window_.CBSMTPServer, "smtp.example.org");
    driver_.Type(window_.EdPasswort, kPassword);
    // Part of the text that RaiseKeyFileError builds, so the error reaches the user and the window
    // stays open.
    driver_.ExpectMessage("Schlüsseldatei");
    driver_.Click(window_.BtnSpeichern);
    EXPECT_TRUE(window_.Showing());
    driver_.CloseBox(f);
  });
  window_.ShowModal();
  // Write seals before it inserts, so the failure leaves the table without a row.
  EXPECT_EQ(folder_->Rows(kw::kAliasAddresses, "select count(*) from EMAIL").at(0).at(0), "0");
  for (const std::string& text : driver_.MessageTexts()) EXPECT_EQ(text.find(kPassword), std::string::npos);
}

}  // namespace
}  // namespace kw
