// The single-instance marker "C:\ZRW\Kammwerk_gestartet": a file of one line "XY" that a running
// program holds with an exclusive lock of the operating system. The lock goes with the process,
// so the marker of a program that crashed or was killed never blocks the next start; only a
// program that is really running does.
#pragma once

#include <string>

namespace kw {

class TInstanceMarker {
 public:
  enum class TResult { kAcquired, kRunning, kFailed };

  static constexpr const char* kPath = "C:\\ZRW\\Kammwerk_gestartet";

  TInstanceMarker() = default;
  // Gives up the lock and leaves the file (an end through the application's end request).
  ~TInstanceMarker();
  TInstanceMarker(const TInstanceMarker&) = delete;
  TInstanceMarker& operator=(const TInstanceMarker&) = delete;

  // Takes the marker: writes it afresh and locks it. kRunning when another program holds it (the
  // file is left untouched); kFailed when it cannot be written (ErrorText says why).
  TResult Acquire();
  // The normal end: deletes the file, then gives up the lock.
  void Release();
  bool Held() const { return fd_ >= 0; }
  const std::string& ErrorText() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace kw
