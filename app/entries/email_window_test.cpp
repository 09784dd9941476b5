/*
 * Drives the e-mail window without a screen, against a local SMTP test server and a database in a
 * temporary folder. Each test stores its settings first, registers with the driver what to do in
 * each window that will come up, and only then calls ShowModal, which runs those steps. The
 * fixture shares one certificate among the tests but gives each its own key folder, and its
 * TearDown checks after every test that no window was left over and that the password reached no
 * file.
 */
#include "app/entries/email_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/message_box.h"
#include "app/core/wait_window.h"
#include "app/entries/entries_test_support.h"
#include "app/entries/smtp_test_support.h"
#include "app/masterdata/email_settings_store.h"
#include "platform/rtl/paths.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// TearDown searches the data folder for this text, so it must be distinctive enough not to occur
// there by chance.
constexpr const char* kPassword = "Pw-im-Fenster-0815";

class EMailWindowTest : public kwtest::TEntriesSuite {
 protected:
  static void SetUpTestSuite() {
    kwtest::TEntriesSuite::SetUpTestSuite();
    // The folder is made after the base suite is set up and released before that is torn down.
    certs_ = std::make_unique<kwtest::ScopedTempFolder>("kwcert-");
    kwtest::MakeCertificate(certs_->Path());
  }
  static void TearDownTestSuite() {
    certs_.reset();
    kwtest::TEntriesSuite::TearDownTestSuite();
  }
  void SetUp() override {
    // Both paths replace the window's defaults, so a test uses its own key file and trusts the
    // test server's certificate.
    window.FSchluesseldatei = keys.Path() + "/smtp.key";
    window.FVertrauteZertifikate = certs_->Path() + "/cert.pem";
    window.FAusstellung = "Kreisschau";
    // The database outlives a single test, so a row left by the test before is removed before the
    // insert.
    Run("delete from AUSKOPF where AUSNR = 1001");
    Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, EMAIL, STANDGELD_POS, STANDGELD_ERR, STIFTDM1, "
        "IBAN) values "
        "(1001, 'Huhn', 'Hanna', 'hanna@example.org', 3, 3, 0, 'DE89370400440532013000')");
    window.EdAusnr.SetText("1001");
  }
  void TearDown() override {
    // The first check catches what the driver recorded as failures, the second a window that was
    // expected but never came up.
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty())
        << ::testing::PrintToString(driver.PendingExpectations());
    // No file of the data folder holds the password, and no script or command file exists.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder().Root())) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      EXPECT_TRUE(ext != ".ps1" && ext != ".cmd") << entry.path();
      EXPECT_EQ(kwtest::ReadAll(entry.path().string()).find(kPassword), std::string::npos)
          << entry.path();
    }
    kwtest::TEntriesSuite::TearDown();
  }
  // Seals the password with the same key file the window will use. It has to run before the window
  // is shown, because FormShow already looks for a server.
  void Settings(int port) {
    TSmtpPasswordCipher cipher(window.FSchluesseldatei);
    TEmailSettings s{"127.0.0.1", "al@example.org", TSecretText(kPassword), port};
    TEmailSettingsStore(Folder().databases.Executor(), cipher).Write(s);
  }
  // Shows the window and clicks "Senden"; the wait window ticks until it closes or reports.
  std::vector<std::string> SendAndWait() {
    std::vector<std::string> shown;
    driver.ExpectWindow("TFEMailErzeugen", [&](ui::TForm&) {
      // Registered before the click, since the click opens the wait window modally and returns
      // only after it has closed.
      driver.ExpectWindow("TFNRInfo", [&](ui::TForm&) {
        // Each round gives the background job 100 ms of real time and the window's timers one
        // second of driver time. With 61 rounds that is at most about 6 seconds of waiting for 61
        // seconds of polling. A closed window or a visible OK button ends the loop early.
        for (int i = 0; i < 61 && info.Showing() && !info.BtnOK.Visible(); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          driver.AdvanceTime(1000);
        }
        for (int i = 0; i < info.MMeldung.Lines().Count(); ++i)
          shown.push_back(info.MMeldung.Lines()[i]);
        // After a failure the window stays up with its report, and only this click lets the send
        // go on.
        if (info.Showing()) driver.Click(info.BtnOK);
      });
      driver.Click(window.BtnEMailSenden);
    });
    window.ShowModal();
    return shown;
  }

  ui::THeadlessDriver driver;
  TFNR box;
  TFNRInfo info;
  TFEMailErzeugen window{Executor()};
  kwtest::ScopedTempFolder keys{"kwkeys-"};
  static inline std::unique_ptr<kwtest::ScopedTempFolder> certs_;
};

TEST_F(EMailWindowTest, SendsTheConfirmationWithItsAttachment) {
  kwtest::TSmtpTestServer server(certs_->Path(), true, std::string("al@example.org:") + kPassword);
  Settings(server.Port());
  const auto shown = SendAndWait();
  EXPECT_TRUE(shown.empty());  // the wait window closed by itself once the marker was gone
  EXPECT_FALSE(rtl::FileExists(rtl::MapPath(TFNRInfo::kMarkerFile)));
  ASSERT_TRUE(server.Received());
  EXPECT_EQ(server.Envelope(), "al@example.org\nhanna@example.org\n");
  const std::string attachment = kwtest::ReadAll(rtl::MapPath(TFEMailErzeugen::kAttachmentPath));
  ASSERT_FALSE(attachment.empty());
  std::string hex;
  // Each byte becomes two hex digits: 0xC3 gives d[12] and d[3], "c3". The loop variable is
  // unsigned because a negative char from an umlaut would index before the table.
  for (unsigned char c : attachment) {
    static const char* d = "0123456789abcdef";
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  const std::string decoded = server.Decoded();
  // The line break after the digits makes the match cover the whole attachment, so extra bytes at
  // its end would fail as well.
  EXPECT_NE(decoded.find("bytes=" + hex + "\n"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("subject=Meldebstätigung / Korrekturbogen\n"), std::string::npos)
      << decoded;
  EXPECT_NE(decoded.find("Mit freundlichen Grüßen"), std::string::npos) << decoded;
  EXPECT_TRUE(window.EdPasswort.Text().empty());
  EXPECT_EQ(window.LEmpfaenger.Caption(), "Empfänger:");
}

TEST_F(EMailWindowTest, ALoginFailureIsShownWithItsReasonAtOnce) {
  // The server expects another password than the one Settings stores, so the login is refused.
  kwtest::TSmtpTestServer server(certs_->Path(), true, "al@example.org:anders");
  Settings(server.Port());
  const auto shown = SendAndWait();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1], TFNRInfo::kErrorText);
  // rfind from position 0 matches only at the start, so this tests the prefix and leaves the
  // server's wording open.
  EXPECT_EQ(shown[2].rfind("Anmeldung: ", 0), 0u) << shown[2];
  // Fewer polls than the loop's 61 rounds show that the failure itself ended the wait.
  EXPECT_LT(info.PollCount(), 61);
  EXPECT_FALSE(server.Received());
}

TEST_F(EMailWindowTest, WithoutServerOrWithAnOpenKeyFileNothingIsSent) {
  TSmtpPasswordCipher cipher(window.FSchluesseldatei);
  TEmailSettingsStore(Folder().databases.Executor(), cipher).Write(TEmailSettings{});
  // The lines are copied into the callback, which the driver runs after expect_note has returned.
  auto expect_note = [&](std::vector<std::string> lines) {
    driver.ExpectWindow("TFNR", [this, lines](ui::TForm&) {
      std::vector<std::string> shown;
      for (int i = 0; i < box.MNR.Lines().Count(); ++i) shown.push_back(box.MNR.Lines()[i]);
      EXPECT_EQ(shown, lines);
      driver.Click(box.BtnOK);
    });
  };
  const std::vector<std::string> no_server = {
      TFEMailErzeugen::kNoServer[0], TFEMailErzeugen::kNoServer[1], TFEMailErzeugen::kNoServer[2]};
  driver.ExpectWindow("TFEMailErzeugen", [&](ui::TForm&) {
    // The note comes up twice in this part: once from FormShow at the opening and once more from
    // the click on "Senden".
    expect_note(no_server);
    driver.Click(window.BtnEMailSenden);
    driver.Click(window.BtnEnde);
  });
  expect_note(no_server);  // at the opening
  window.ShowModal();
  EXPECT_FALSE(rtl::FileExists(rtl::MapPath(TFNRInfo::kMarkerFile)) &&
               !rtl::FileExists(rtl::MapPath(TFEMailErzeugen::kAttachmentPath)));

  kwtest::TSmtpTestServer server(certs_->Path(), true, std::string("al@example.org:") + kPassword);
  // Server and password are valid here, so the key file, made readable for group and others by the
  // next line, is the only obstacle. The refusal must name that file.
  Settings(server.Port());
  ::chmod(window.FSchluesseldatei.c_str(), 0644);
  driver.ExpectWindow("TFEMailErzeugen", [&](ui::TForm&) {
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_NE(box.MNR.Lines()[0].find(window.FSchluesseldatei), std::string::npos);
      driver.Click(box.BtnOK);
    });
    driver.Click(window.BtnEMailSenden);
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  EXPECT_FALSE(server.Received());
}

TEST_F(EMailWindowTest, SubjectAndTextAreKeptForTheNextOpening) {
  kwtest::TSmtpTestServer server(certs_->Path(), true, "");
  Settings(server.Port());
  driver.ExpectWindow("TFEMailErzeugen", [&](ui::TForm&) {
    window.EdBetreff.SetText("Ihre Meldung");
    window.MMailtext.Lines().Clear();
    window.MMailtext.Lines().Add("Zeile eins");
    window.MMailtext.Lines().Add("Zeile zwei");
    driver.Click(window.BtnBetreff);
    driver.Click(window.BtnAnhang);
    // The attachment opens with the exhibition name set in SetUp.
    EXPECT_EQ(window.MAnhang.Lines()[0], "Kreisschau");
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  driver.ExpectWindow("TFEMailErzeugen", [&](ui::TForm&) {
    EXPECT_EQ(window.EdBetreff.Text(), "Ihre Meldung");
    // Exactly two lines show that FormShow cleared the memo before filling it and that the split
    // added no empty line.
    ASSERT_EQ(window.MMailtext.Lines().Count(), 2);
    EXPECT_EQ(window.MMailtext.Lines()[1], "Zeile zwei");
    // A failed write of the new subject is shown and keeps the stored one (delete rolled back).
    window.EdBetreff.SetText("Anderer Betreff");
    // Makes a statement of the save fail; FailAt(0) ends this before the window closes and the
    // final query runs.
    Executor().FailAt(2);
    driver.ExpectMessage("Betreff und Nachricht konnten nicht gespeichert werden");
    driver.Click(window.BtnBetreff);
    Executor().FailAt(0);
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  // A single row also shows that saving replaces the stored text and does not add another.
  EXPECT_EQ(Rows("select EML_BETREFF from EMAIL"), (std::vector<TSqlRow>{{"Ihre Meldung"}}));
}

}  // namespace
}  // namespace kw
