/*
 * Sends one mail at a time on a background thread, with a marker file on disk from before the send
 * until it succeeds. Start composes the mail, writes the marker and launches Run, whose result
 * Finished and Failure read under the shared mutex.
 */
#include "app/entries/mail_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "app/core/wait_window.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {

TMailJob::~TMailJob() {
  // Run works on this object's members, so destruction blocks until the send is over.
  Join();
}

std::string TMailJob::MarkerPath() {
  return rtl::MapPath(TFNRInfo::kMarkerFile);
}

void TMailJob::Start(TSmtpAccount account, const TMailContent& content) {
  // An earlier Run must end first, or it could set finished_ after the reset below.
  Join();
  std::string message = ComposeMail(content);
  const std::string marker = MarkerPath();
  rtl::ForceDirectories(rtl::ExtractFilePath(marker));
  {
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << "MTimerDauer\r\n";
    if (!out.flush())
      throw rtl::EOSError("Die Datei " + marker + " kann nicht geschrieben werden", errno);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = false;
    failure_.reset();
  }
  thread_ = std::thread(&TMailJob::Run, this, std::move(account), content.to, std::move(message));
}

void TMailJob::Run(TSmtpAccount account, std::string recipient, std::string message) {
  const TSendOutcome outcome = SendSmtp(account, recipient, message);
  // The password is wiped here, on the job's own copy, as soon as the send is over.
  account.password = TSecretText();
  // Removed before finished_ is set, so whoever sees success finds no marker; a failed send keeps
  // it.
  if (outcome.ok) ::unlink(MarkerPath().c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  if (!outcome.ok) failure_ = outcome.reason;
}

void TMailJob::Join() {
  if (thread_.joinable()) thread_.join();
}

bool TMailJob::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

std::optional<std::string> TMailJob::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

std::optional<std::string> KeyFileRefusal(const std::string& key_file) {
  struct stat st {};
  // lstat doesn't follow links, so a symlink is refused as not regular.
  if (::lstat(key_file.c_str(), &st) != 0) return std::nullopt;
  // Mode 0640 & 077 leaves 040 and is refused; 0600 leaves 0.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return "Die Schlüsseldatei " + key_file +
           " darf nur eine eigene Datei sein, die niemand sonst lesen oder schreiben darf (chmod "
           "600): "
           "die E-Mail wird nicht verschickt";
  return std::nullopt;
}

}  // namespace kw
