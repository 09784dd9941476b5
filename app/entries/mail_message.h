// The confirmation e-mail as it goes over the wire: our own composition of an RFC 5322 message
// with MIME parts (RFC 2045), the subject as RFC 2047 encoded words, the text quoted-printable
// and the attachment base64 as text/plain; charset=utf-8. No value can add a header or a
// recipient: addresses must be one plain address each, and every other value is encoded.
#pragma once

#include <string>

namespace kw {

// One plain address: local part "@" domain, no blank, control character, "<", ">", ",", ";"
// or quote, and nothing else.
bool IsPlainAddress(const std::string& address);

struct TMailContent {
  std::string from;
  std::string to;
  std::string subject;
  std::string text;  // lines separated by "\n" or "\r\n"
  std::string attachment_name;
  std::string attachment;  // the file's bytes
  std::string date;        // RFC 5322 date-time
  std::string message_id;  // without the angle brackets
};

// The message with CR LF line ends. Raises rtl::Exception when an address is not plain.
std::string ComposeMail(const TMailContent& content);

std::string EncodedWords(const std::string& utf8);
std::string QuotedPrintable(const std::string& utf8_text);
std::string Base64Lines(const std::string& bytes);

// The current date and time as RFC 5322 wants it ("Mon, 14 Dec 2026 18:05:00 +0000").
std::string MailDate();
// A new message identifier "<random>@<domain of the sender>".
std::string NewMessageId(const std::string& sender);

}  // namespace kw
