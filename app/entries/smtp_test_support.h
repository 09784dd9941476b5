// The local SMTP server of the e-mail tests: testdata/smtp_test_server.py (aiosmtpd) on a free
// loopback port, with a throw-away certificate made by openssl, run for one test and stopped by
// its process id.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/file_ops.h"
#include "platform/testing/temp_folder.h"

namespace kwtest {

// The bare name is the fallback and is looked up in PATH, both by execvp and by the shell in
// Decoded.
inline std::string Python() {
  return rtl::FileExists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// A file that cannot be opened gives an empty text, not an error.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A certificate for 127.0.0.1 and localhost in `folder` (cert.pem, key.pem).
inline void MakeCertificate(const std::string& folder) {
  // The alternative names cover both ways of addressing the server, since the client checks the
  // host name. -nodes leaves the key unencrypted, so no passphrase is asked for.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + folder +
                              "/key.pem' -out '" + folder +
                              "/cert.pem' -days 1 -subj /CN=localhost -addext " +
                              "subjectAltName=DNS:localhost,IP:127.0.0.1 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("openssl could not make the test certificate");
}

// The constructor returns once the server has published its port. Server and test share only the
// temporary folder: the port, mails, envelopes and login attempts are all read from files there.
class TSmtpTestServer {
 public:
  // `options`: further arguments of the server script ("--refuse-rcpt", ...).
  TSmtpTestServer(const std::string& cert_folder, bool starttls, const std::string& login,
                  std::vector<std::string> options = {})
      : mails_("kwmail-") {
    std::vector<std::string> args = {
        Python(),      "-W",
        "ignore",      std::string(KW_ENTRIES_TEST_DIR) + "/testdata/smtp_test_server.py",
        "--port-file", mails_.Path() + "/port",
        "--mail-dir",  mails_.Path()};
    // Without this the script gets no certificate or key.
    if (starttls)
      args.insert(args.end(),
                  {"--cert", cert_folder + "/cert.pem", "--key", cert_folder + "/key.pem"});
    if (!login.empty()) args.insert(args.end(), {"--login", login});
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      // argv points into the strings of args, which must stay unchanged until execvp; the null
      // pointer ends the list.
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only if execvp fails. _exit ends the child without running the exit handlers or
      // flushing the buffers it inherited from the test process.
      _exit(127);
    }
    // Waits at most 200 times 50 ms, or 10 seconds. If the file is still absent, std::stoi throws
    // on the empty text.
    for (int i = 0; i < 200 && !rtl::FileExists(mails_.Path() + "/port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = std::stoi(ReadAll(mails_.Path() + "/port"));
  }
  ~TSmtpTestServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the child, and does so before mails_ is destroyed, so the server no longer writes
      // into the folder.
      waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const { return port_; }
  std::string Folder() const { return mails_.Path(); }
  // Mails are numbered from 1.
  bool Received(int n = 1) const {
    return rtl::FileExists(Folder() + "/mail" + std::to_string(n) + ".eml");
  }
  std::string Envelope(int n = 1) const {
    return ReadAll(Folder() + "/mail" + std::to_string(n) + ".envelope");
  }
  bool AuthTried() const { return rtl::FileExists(Folder() + "/auth-attempts"); }
  // The fields mail_decode.py prints of a received message.
  std::string Decoded(int n = 1) const {
    // Each call overwrites the same output file; a failed decoder gives an empty text.
    const std::string out = Folder() + "/decoded.txt";
    const std::string command = Python() + " '" + std::string(KW_ENTRIES_TEST_DIR) +
                                "/testdata/mail_decode.py' '" + Folder() + "/mail" +
                                std::to_string(n) + ".eml' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    return ReadAll(out);
  }

 private:
  ScopedTempFolder mails_;
  // Stays -1 if fork fails, and the destructor then signals nothing; kill with -1 would reach
  // every process of the user.
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kwtest
