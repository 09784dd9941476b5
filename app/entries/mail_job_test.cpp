/*
 * Sends real mails to a local SMTP test server and checks both ends: what the job reports and what
 * the server took in. Send starts a job, joins it and returns its failure, so a test reads a
 * settled outcome; the server object then tells the envelope, the decoded message and whether a
 * login was tried. The marker file is the second sign of the outcome: gone after a delivered mail,
 * still there after a failed one. One certificate folder serves the whole suite, while root_ is
 * built anew for each test. The key file rule is tested without a send.
 */
#include "app/entries/mail_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/entries/smtp_test_support.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

constexpr const char* kPassword = "Geheim!Passwort-4711";

class MailJobTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test; Account and the servers read certs_, so it
  // must be set by then.
  static void SetUpTestSuite() {
    certs_ = std::make_unique<kwtest::ScopedTempFolder>("kwcert-");
    kwtest::MakeCertificate(certs_->Path());
  }
  // Ends the folder's scope here instead of leaving it to the destruction of statics at program
  // exit.
  static void TearDownTestSuite() { certs_.reset(); }

  TSmtpAccount Account(int port) {
    TSmtpAccount a;
    a.server = "127.0.0.1";
    a.port = port;
    a.sender = "al@example.org";
    a.password = TSecretText(kPassword);
    // The same folder is handed to each test server, so client and server work from one
    // certificate.
    a.trusted_certificates = certs_->Path() + "/cert.pem";
    a.timeout_seconds = 10;
    return a;
  }
  // Text and attachment both hold a line with a lone ".", which SMTP would take for the end of the
  // message if it went out bare.
  TMailContent Content() {
    return {"al@example.org",
            "hanna@example.org",
            "Meldebstätigung / Korrekturbogen",
            "Mit freundlichen Grüßen\r\n.\r\nIhre AL",
            "Meldedaten.txt",
            "\xEF\xBB\xBFZeile 1\r\n.\r\n",
            "Mon, 14 Dec 2026 18:05:00 +0000",
            "abc123@example.org"};
  }
  // Runs a job to its end.
  std::optional<std::string> Send(int port, const TMailContent& content) {
    TMailJob job;
    job.Start(Account(port), content);
    // Start writes the marker before it returns, but a quick send may have removed it again by
    // now, so a finished job passes too.
    EXPECT_TRUE(rtl::FileExists(TMailJob::MarkerPath()) || job.Finished());
    // Failure gives nothing while the job runs, so reading it before the join could pass for a
    // success.
    job.Join();
    return job.Failure();
  }
  std::string Server(int port) { return "127.0.0.1:" + std::to_string(port); }

  kwtest::ScopedKammwerkRoot root_;
  static inline std::unique_ptr<kwtest::ScopedTempFolder> certs_;
};

TEST_F(MailJobTest, SendsOverStartTlsWithLogin) {
  kwtest::TSmtpTestServer server(certs_->Path(), true, std::string("al@example.org:") + kPassword);
  EXPECT_EQ(Send(server.Port(), Content()), std::nullopt);
  EXPECT_FALSE(rtl::FileExists(TMailJob::MarkerPath()));
  ASSERT_TRUE(server.Received());
  EXPECT_EQ(server.Envelope(), "al@example.org\nhanna@example.org\n");
  const std::string decoded = server.Decoded();
  EXPECT_NE(decoded.find("subject=Meldebstätigung / Korrekturbogen\n"), std::string::npos)
      << decoded;
  EXPECT_NE(decoded.find("date=Mon, 14 Dec 2026 18:05:00 +0000\n"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("message-id=<abc123@example.org>\n"), std::string::npos) << decoded;
  // The server shows line ends as "|". The lone "." travels as "=2E" and comes back as a line of
  // its own.
  EXPECT_NE(decoded.find("body=Mit freundlichen Grüßen|.|Ihre AL\n"), std::string::npos) << decoded;
  // The attachment must arrive byte for byte: efbbbf is the byte order mark, 0d0a2e0d0a the "."
  // between its line ends.
  EXPECT_NE(decoded.find("attachment=Meldedaten.txt\nbytes=efbbbf5a65696c6520310d0a2e0d0a\n"),
            std::string::npos)
      << decoded;
  EXPECT_NE(decoded.find("recipient-headers=1\n"), std::string::npos) << decoded;
  EXPECT_EQ(kwtest::ReadAll(server.Folder() + "/mail1.eml").find(kPassword), std::string::npos);
}

// The start of the reason names the stage that failed, such as "TLS: " or "Anmeldung: ". The
// password must not appear in it at any stage.
TEST_F(MailJobTest, FailuresAreReportedWithTheirReasonAndNothingIsDelivered) {
  struct Case {
    const char* name;
    bool starttls;
    std::string login;
    std::vector<std::string> options;
    const char* reason;
    bool auth_tried;
  };
  // Without STARTTLS no login may be tried, or the password would cross an unencrypted line. The
  // empty reason of the last case matches any text, so there only the presence of a failure
  // counts.
  const Case cases[] = {
      {"no STARTTLS", false, "", {}, "TLS: ", false},
      {"login refused", true, "al@example.org:anders", {}, "Anmeldung: ", true},
      {"recipient refused",
       true,
       std::string("al@example.org:") + kPassword,
       {"--refuse-rcpt"},
       "Empfänger: ",
       true},
      {"dropped in DATA",
       true,
       std::string("al@example.org:") + kPassword,
       {"--drop-in-data"},
       "",
       true},
  };
  for (const Case& c : cases) {
    kwtest::TSmtpTestServer server(certs_->Path(), c.starttls, c.login, c.options);
    const auto failure = Send(server.Port(), Content());
    ASSERT_TRUE(failure) << c.name;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(failure->rfind(c.reason, 0), 0u) << c.name << ": " << *failure;
    EXPECT_EQ(failure->find(kPassword), std::string::npos) << c.name;
    EXPECT_FALSE(server.Received()) << c.name;
    EXPECT_EQ(server.AuthTried(), c.auth_tried) << c.name;
    // The marker stays for the wait window, which shows the recorded reason.
    EXPECT_TRUE(rtl::FileExists(TMailJob::MarkerPath())) << c.name;
  }
  // Nothing listening: a free port of a stopped server.
  int port = 0;
  {
    kwtest::TSmtpTestServer server(certs_->Path(), true, "");
    port = server.Port();
  }
  const auto failure = Send(port, Content());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Verbindung: ", 0), 0u) << *failure;
}

TEST_F(MailJobTest, AnAddressWithALineBreakSendsNothing) {
  kwtest::TSmtpTestServer server(certs_->Path(), true, std::string("al@example.org:") + kPassword);
  TMailContent content = Content();
  // The second "@" already makes IsPlainAddress refuse this, before it looks at single characters.
  content.to = "hanna@example.org\r\nRCPT TO:<x@example.org>";
  TMailJob job;
  EXPECT_THROW(job.Start(Account(server.Port()), content), rtl::Exception);
  EXPECT_FALSE(rtl::FileExists(TMailJob::MarkerPath()));
  // A line break in the subject stays inside the encoded subject.
  content = Content();
  content.subject = "Betreff\r\nBcc: x@example.org";
  EXPECT_EQ(Send(server.Port(), content), std::nullopt);
  EXPECT_NE(server.Decoded().find("recipient-headers=1\n"), std::string::npos);
  EXPECT_EQ(server.Envelope(), "al@example.org\nhanna@example.org\n");
}

TEST_F(MailJobTest, TheKeyFileMustBeTheUsersOwnAndPrivate) {
  const std::string key = root_.Path() + "/smtp.key";
  EXPECT_EQ(KeyFileRefusal(key), std::nullopt);  // no key file: nothing to refuse
  kwtest::ScopedTempFolder folder;
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // mode is set. The mode is set explicitly because the umask decides what a new file gets.
  std::ofstream(key) << "0123456789";
  ::chmod(key.c_str(), 0600);
  EXPECT_EQ(KeyFileRefusal(key), std::nullopt);
  ::chmod(key.c_str(), 0644);
  const auto refusal = KeyFileRefusal(key);
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find(key), std::string::npos);
  ::chmod(key.c_str(), 0600);
  // The key is back at 0600 here, so the refusal below can only come from the link itself.
  const std::string link = root_.Path() + "/link.key";
  ASSERT_EQ(::symlink(key.c_str(), link.c_str()), 0);
  EXPECT_TRUE(KeyFileRefusal(link));
}

TEST_F(MailJobTest, ImplicitTlsFromTheFirstByte) {
  EXPECT_TRUE(UsesImplicitTls(465));
  EXPECT_FALSE(UsesImplicitTls(587));
  EXPECT_FALSE(UsesImplicitTls(25));
  kwtest::TSmtpTestServer server(certs_->Path(), true, std::string("al@example.org:") + kPassword,
                                 {"--implicit-tls"});
  // Expecting STARTTLS on a server that speaks TLS at once fails (at the time-out) without
  // sending anything.
  {
    TMailJob job;
    TSmtpAccount account = Account(server.Port());
    // Client and server each wait for the other to speak first, so this case lasts the whole
    // time-out; 2 seconds keep it short.
    account.timeout_seconds = 2;
    job.Start(std::move(account), Content());
    job.Join();
    EXPECT_TRUE(job.Failure());
    EXPECT_FALSE(server.Received());
  }
  TMailJob job;
  TSmtpAccount account = Account(server.Port());
  // The mode is a field of the account, so it can be set for whatever port the test server has.
  account.implicit_tls = true;
  job.Start(std::move(account), Content());
  job.Join();
  EXPECT_EQ(job.Failure(), std::nullopt);
  EXPECT_TRUE(server.Received());
}

}  // namespace
}  // namespace kw
