// The background job that sends the confirmation e-mail. Starting it writes the marker
// "TimerEMail.txt" that the wait window polls; the job composes and sends the message on a
// thread of its own (it touches no window and no database), removes the marker when the mail
// has gone, and records its outcome, so the wait window can show a failure with its reason at
// the next poll. The job is joined before it is destroyed.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/entries/mail_message.h"
#include "app/entries/smtp_sender.h"

namespace kw {

class TMailJob {
 public:
  TMailJob() = default;
  ~TMailJob();
  TMailJob(const TMailJob&) = delete;
  TMailJob& operator=(const TMailJob&) = delete;

  // Writes the marker and starts sending. Raises rtl::Exception when the message cannot be
  // composed (an address that is not plain) and rtl::EOSError when the marker cannot be written;
  // nothing is sent then.
  void Start(TSmtpAccount account, const TMailContent& content);
  void Join();
  bool Finished() const;
  // The reason of a failed send; nothing while it runs or after it succeeded.
  std::optional<std::string> Failure() const;

  // The marker's native path.
  static std::string MarkerPath();

 private:
  void Run(TSmtpAccount account, std::string recipient, std::string message);

  std::thread thread_;
  mutable std::mutex mutex_;
  bool finished_ = true;
  std::optional<std::string> failure_;
};

// The key file that seals the SMTP password may serve only when it is a regular file of the
// user running the program that no one else may read or write: otherwise the message that
// refuses the send, naming the file. A missing key file is no refusal (there is nothing to open).
std::optional<std::string> KeyFileRefusal(const std::string& key_file);

}  // namespace kw
