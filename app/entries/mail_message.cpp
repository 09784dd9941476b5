/*
 * Builds the confirmation mail as one string, ready for SMTP. ComposeMail first refuses bad
 * addresses, then writes the headers, the quoted-printable text part and the base64 attachment
 * part, divided by a random boundary. EncodedWords, QuotedPrintable and Base64Lines each turn
 * their input into lines of limited length that end in CR LF where they break. MailDate and
 * NewMessageId supply header values that the caller puts into TMailContent beforehand; ComposeMail
 * copies them as they are.
 */
#include "app/entries/mail_message.h"

#include <cstdint>
#include <ctime>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/random.h"

namespace kw {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of six bits each; one or two bytes left over are padded with
// "=" to four. "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". Empty input gives an
// empty string.
std::string Base64(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for an input shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would be sign-extended and spoil
    // the higher bits of v.
    const std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                            std::uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kBase64[(v >> s) & 63];
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = std::uint8_t(bytes[i]) << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Gives the quoted-printable form, such as "=0A" for 10. Callers that want bare digits cut off the
// "=" with substr(1).
std::string Hex(unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  return std::string{'=', digits[c >> 4], digits[c & 15]};
}

}  // namespace

bool IsPlainAddress(const std::string& address) {
  const std::size_t at = address.find('@');
  // The part before the "@" and the part after it must not be empty, and a second "@" is refused.
  if (at == std::string::npos || at == 0 || at + 1 >= address.size() ||
      address.find('@', at + 1) != std::string::npos)
    return false;
  for (unsigned char c : address)
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' ||
        c == '(' || c == ')' || c == '\\' || c == ':')
      return false;
  return true;
}

std::string EncodedWords(const std::string& utf8) {
  bool plain = true;
  for (unsigned char c : utf8)
    if (c < ' ' || c >= 0x7F) plain = false;
  // A plain subject that contains "=?" is encoded as well, or a mail reader could take the typed
  // text for an encoded word.
  if (plain && utf8.size() <= 70 && utf8.find("=?") == std::string::npos) return utf8;
  // Base64 words of at most 45 bytes, each cut at a character boundary; control characters
  // (a CR LF typed into the subject) become blanks, so the value stays on its header line.
  std::string clean;
  for (unsigned char c : utf8) clean += (c < ' ' || c == 0x7F) ? ' ' : static_cast<char>(c);
  std::string out;
  std::size_t i = 0;
  while (i < clean.size()) {
    // 45 bytes become 60 base64 characters, 72 with the frame, which stays below the 75 that RFC
    // 2047 allows. If a two-byte "ü" lies on bytes 44 and 45 of the word, the cut moves back to 44
    // and the whole letter goes into the next word.
    std::size_t end = std::min(clean.size(), i + 45);
    while (end < clean.size() && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
    // The line break and blank fold the header; readers drop white space between neighbouring
    // encoded words, so the subject joins up again.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(clean.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string QuotedPrintable(const std::string& text) {
  std::string out;
  std::string line;
  auto flush_line = [&](bool hard_break) {
    // A blank or tab at the end of a line is encoded, so no relay strips it.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      const unsigned char last = static_cast<unsigned char>(line.back());
      line.pop_back();
      line += Hex(last);
    }
    out += line;
    if (hard_break) out += "\r\n";
    line.clear();
  };
  auto add = [&](const std::string& piece) {
    // 75 characters leave room for the "=" of the soft break, within the limit of 76. A piece is
    // added whole, so an escape such as "=C3" is not torn apart.
    if (line.size() + piece.size() > 75) {
      out += line + "=\r\n";
      line.clear();
    }
    line += piece;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only the CR of a CR LF is dropped, so "\n" and "\r\n" both end as CR LF. A CR on its own is
    // encoded as "=0D".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') {
      flush_line(true);
      continue;
    }
    // "." at the start of a line is encoded too, so no line of the body is a lone ".".
    const bool literal =
        (c >= 33 && c <= 126 && c != '=' && !(c == '.' && line.empty())) || c == ' ' || c == '\t';
    add(literal ? std::string(1, static_cast<char>(c)) : Hex(c));
  }
  // The last line gets no line break here; ComposeMail adds the one that must stand before the
  // boundary.
  flush_line(false);
  return out;
}

std::string Base64Lines(const std::string& bytes) {
  const std::string all = Base64(bytes);
  std::string out;
  // 76 characters hold 57 bytes. The last line ends in CR LF too, so the closing boundary can
  // follow directly; an empty input gives no line.
  for (std::size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\r\n";
  return out;
}

std::string ComposeMail(const TMailContent& c) {
  if (!IsPlainAddress(c.from))
    throw rtl::Exception("Die Absender-Adresse \"" + c.from + "\" ist ungültig");
  if (!IsPlainAddress(c.to))
    throw rtl::Exception("Die Empfänger-Adresse \"" + c.to + "\" ist ungültig");
  // "=_" cannot occur in either encoded part: in quoted-printable "=" is followed by hex digits or
  // a line break, in base64 by another "=" or the line end. So no content can look like the
  // boundary. The 12 random bytes add 24 hex digits.
  std::string boundary = "=_Kammwerk_";
  unsigned char random[12];
  rtl::RandomBytes(random, sizeof random);
  for (unsigned char b : random) boundary += Hex(b).substr(1);
  std::string m;
  m += "From: <" + c.from + ">\r\n";
  m += "To: <" + c.to + ">\r\n";
  m += "Subject: " + EncodedWords(c.subject) + "\r\n";
  m += "Date: " + c.date + "\r\n";
  m += "Message-ID: <" + c.message_id + ">\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
       "quoted-printable\r\n\r\n";
  m += QuotedPrintable(c.text) + "\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/plain; charset=utf-8; name=\"" + c.attachment_name + "\"\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "Content-Disposition: attachment; filename=\"" + c.attachment_name + "\"\r\n\r\n";
  m += Base64Lines(c.attachment);
  m += "--" + boundary + "--\r\n";
  return m;
}

std::string MailDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The names are fixed in English because the mail format demands them; strftime would follow the
  // program's locale. tm_wday counts from Sunday as 0, tm_mon from January as 0.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday],
                utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return buffer;
}

// 16 random bytes give 32 hex digits before the "@". A sender without "@" gets a domain under the
// reserved ending ".invalid".
std::string NewMessageId(const std::string& sender) {
  unsigned char random[16];
  rtl::RandomBytes(random, sizeof random);
  std::string id;
  for (unsigned char b : random) id += Hex(b).substr(1);
  const std::size_t at = sender.find('@');
  return id + "@" +
         (at == std::string::npos ? std::string("kammwerk.invalid") : sender.substr(at + 1));
}

}  // namespace kw
