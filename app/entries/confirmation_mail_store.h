// TConfirmationMailStore: what the confirmation e-mail reads and keeps: the SMTP server, sender
// and port of the address file's EMAIL row, and the subject and message the organiser saved for
// this show (the show file's EMAIL row, one row).
#pragma once

#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

struct TMailServer {
  std::string server, sender;
  int port = 0;
};

struct TMailText {
  std::string subject, message;  // the message's lines end in "\r\n"
};

class TConfirmationMailStore {
 public:
  explicit TConfirmationMailStore(TSqlExecutor& executor) : executor_(executor) {}

  // Nothing without a row; an empty server when none is set.
  std::optional<TMailServer> Server();
  // Nothing before the first save.
  std::optional<TMailText> Text();
  // Replaces the saved subject and message in one transaction.
  void SaveText(const TMailText& text);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
