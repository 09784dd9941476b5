/*
 * Sends one message through a libcurl easy handle and turns the result into an outcome with a
 * German reason. SendSmtp sets up the connection, the login and the envelope, and
 * curl_easy_perform then pulls the message through ReadBody. On failure, Reason picks a category
 * and a detail text, and Scrubbed masks the password in it before it leaves.
 */
#include "app/entries/smtp_sender.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace kw {
namespace {

// Borrows the message; it must outlive curl_easy_perform.
struct TUpload {
  const std::string* data;
  std::size_t offset = 0;
};

// Called repeatedly until it returns 0, which tells libcurl that the message is complete. With
// 40000 bytes and room for 16384, the calls return 16384, 16384, 7232 and 0.
std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<TUpload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = upload->data->size() - upload->offset;
  const std::size_t n = left < room ? left : room;
  std::memcpy(buffer, upload->data->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

std::string Category(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return "Verbindung";
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return "TLS";
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
      return "Anmeldung";
    default:
      return "Antwort des Servers";
  }
}

// A recipient the server refused comes back as a failed send with "RCPT" in the text.
std::string Reason(CURLcode code, const char* detail) {
  // libcurl does not fill the error buffer for every failure; an empty one falls back to the
  // general text for the code.
  std::string text = detail && *detail ? detail : curl_easy_strerror(code);
  std::string category = Category(code);
  if (text.find("RCPT") != std::string::npos) category = "Empfänger";
  return category + ": " + text;
}

std::string Scrubbed(std::string text, const std::string& secret) {
  // An empty text is found at every position, so without this return the loop would insert
  // asterisks forever.
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), "***");
  return text;
}

}  // namespace

TSendOutcome SendSmtp(const TSmtpAccount& account, const std::string& recipient,
                      const std::string& message) {
  // Global initialisation must happen once before any handle is used, even if several threads send
  // at the same time.
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return {false, "Verbindung: libcurl kann nicht gestartet werden"};
  const bool implicit_tls = account.implicit_tls;
  const std::string url = std::string(implicit_tls ? "smtps://" : "smtp://") + account.server +
                          ":" + std::to_string(account.port);
  // Zeroed so that Reason can tell an unwritten buffer from a message. It must live as long as the
  // handle.
  char error[CURL_ERROR_SIZE] = {};
  TUpload upload{&message};
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
  const std::string from = "<" + account.sender + ">";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // CURLUSESSL_ALL makes the transfer fail if the server offers no STARTTLS; the weaker
  // CURLUSESSL_TRY would go on unencrypted.
  if (!implicit_tls) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!account.trusted_certificates.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, account.trusted_certificates.c_str());
  // Without a password no login data is set at all. libcurl copies these strings, so the temporary
  // may go afterwards.
  if (!account.password.Empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, account.sender.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.Text().c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  // Selects sending a mail; without it libcurl would issue an SMTP command instead.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for timeouts, which is needed when sending outside the main
  // thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, account.timeout_seconds);
  const CURLcode code = curl_easy_perform(curl);
  // libcurl does not copy the recipient list, so it is freed only after the transfer.
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (code == CURLE_OK) return {true, {}};
  return {false, Scrubbed(Reason(code, error), account.password.Text())};
}

}  // namespace kw
