/*
 * Checks the composition of the mail without any network: which addresses are refused, how each
 * encoding treats line breaks and long lines, and how the headers of a whole message read.
 * Expected strings are written out byte for byte where the result is fixed; the random boundary is
 * left out of the comparisons.
 */
#include "app/entries/mail_message.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// The bad cases cover both stages of the check: a missing, leading, trailing or second "@", then
// single forbidden characters such as the blank, "<" and the quote.
TEST(MailMessageTest, PlainAddresses) {
  EXPECT_TRUE(IsPlainAddress("hanna.huhn@example.org"));
  for (const char* bad :
       {"", "hanna", "@example.org", "hanna@", "a@b@c", "hanna huhn@example.org",
        "a@b.org\r\nBcc: x@y", "<a@b.org>", "a@b.org,c@d.org", "a@b.org;c@d.org", "\"a\"@b.org"})
    EXPECT_FALSE(IsPlainAddress(bad)) << bad;
}

TEST(MailMessageTest, EncodingsKeepValuesOnTheirLines) {
  EXPECT_EQ(EncodedWords("Meldung"), "Meldung");
  EXPECT_EQ(EncodedWords("Meldebstätigung / Korrekturbogen"),
            "=?UTF-8?B?TWVsZGVic3TDpHRpZ3VuZyAvIEtvcnJla3R1cmJvZ2Vu?=");
  EXPECT_EQ(EncodedWords("a\r\nBcc: x@y").find('\n'), std::string::npos);
  EXPECT_EQ(QuotedPrintable("Grüßen\n.\nEnde "), "Gr=C3=BC=C3=9Fen\r\n=2E\r\nEnde=20");
  EXPECT_EQ(QuotedPrintable("a=b"), "a=3Db");
  // 100 characters pass the limit of 75, so a soft break "=" CR LF must follow the 75th.
  const std::string long_line(100, 'x');
  const std::string qp = QuotedPrintable(long_line);
  EXPECT_EQ(qp.substr(0, 75), std::string(75, 'x'));
  EXPECT_EQ(qp.substr(75, 3), "=\r\n");
  EXPECT_EQ(Base64Lines("Man"), "TWFu\r\n");
  EXPECT_EQ(Base64Lines("Ma"), "TWE=\r\n");
}

TEST(MailMessageTest, ComposedMessage) {
  TMailContent c{"al@example.org",
                 "hanna@example.org",
                 "Betreff",
                 "Text",
                 "Meldedaten.txt",
                 "\xEF\xBB\xBFx\r\n",
                 "Mon, 14 Dec 2026 18:05:00 +0000",
                 "id1@example.org"};
  const std::string m = ComposeMail(c);
  EXPECT_NE(m.find("From: <al@example.org>\r\nTo: <hanna@example.org>\r\nSubject: Betreff\r\n"),
            std::string::npos);
  EXPECT_NE(m.find("Message-ID: <id1@example.org>\r\n"), std::string::npos);
  EXPECT_NE(m.find("name=\"Meldedaten.txt\""), std::string::npos);
  c.to = "hanna@example.org\r\nBcc: x@example.org";
  EXPECT_THROW(ComposeMail(c), rtl::Exception);
  // The 32 characters skipped are the random hex digits.
  EXPECT_EQ(NewMessageId("al@example.org").substr(32), "@example.org");
}

}  // namespace
}  // namespace kw
