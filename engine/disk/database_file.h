// The one handle through which the disk storage reads, writes, sizes and locks a database file,
// and the retry routines of its lock callers.
//
// Every failure is an EKRBException naming the file, the position and the system's text; the
// read and write operations raise under the native code their caller passes, so the code names
// the operation that failed. Byte-range locks follow Windows semantics (rtl::WinFile): they
// never wait, an exclusive lock conflicts with every overlapping lock of any handle, shared
// locks stack. A file opened without sharing takes no locks at all: every lock call succeeds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/win_file.h"

namespace krb {

// Attempts and pause of a lock that callers retry. The program uses 20000 x 16 ms.
struct TKRBRetryParams {
  std::int32_t RetryCount = 20000;
  std::int32_t Delay = 16;
};

class TKRBDatabaseFile {
 public:
  // `env` opens the files (tests pass a fake); the default is the real file system.
  explicit TKRBDatabaseFile(rtl::FileEnv* env = nullptr);
  ~TKRBDatabaseFile();
  TKRBDatabaseFile(const TKRBDatabaseFile&) = delete;
  TKRBDatabaseFile& operator=(const TKRBDatabaseFile&) = delete;

  // Creates the file (or empties it when nobody else has it open) for exclusive read/write.
  void CreateFile(const std::string& file_name);
  // Opens an existing file. share_mode 0 = exclusive, 1 = shared; access_mode 0 = read only,
  // 1 = read/write. A file this process may not write is opened read-only and access_mode
  // comes back as 0. While another process has the file alone, a shared open given `wait` tries
  // again as a lock would (the other process's open only looks for a journal); an exclusive one,
  // or one without `wait`, fails at once.
  void OpenFile(const std::string& file_name, std::uint8_t& share_mode, std::uint8_t& access_mode,
                const TKRBRetryParams* wait = nullptr);
  void CloseFile();

  void SetSize(std::int64_t size);
  std::int64_t GetSize();
  // The file's modification time in nanoseconds (rtl::FileHandle::ModifiedStamp); -1 when it
  // cannot be had, which its callers take as "changed".
  std::int64_t ModifiedStamp() noexcept;
  // The device and inode numbers of the open file (rtl::FileHandle::Identity).
  bool Identity(std::uint64_t& device, std::uint64_t& inode);
  // Reads exactly `count` bytes; a range beyond the end raises 11673, a short read raises the
  // read message under `native_code`.
  void ReadBuffer(void* buffer, int native_code, std::int64_t position, std::int64_t count);
  // Reads up to `count` bytes; fewer only at the end of the file (the answer says how many).
  // A failed read raises the read message under `native_code`.
  std::int64_t ReadUpTo(void* buffer, int native_code, std::int64_t position, std::int64_t count);
  void WriteBuffer(const void* buffer, int native_code, std::int64_t position, std::int64_t count);
  // `data_only`: without the metadata that reading the data back does not need (the file's
  // size is still made durable), as a commit's syncs want it.
  void FlushFileBuffers(bool data_only = false);

  bool LockByte(std::int64_t count, bool exclusive, std::int64_t offset);
  bool UnlockByte(std::int64_t count, bool exclusive, std::int64_t offset);
  bool IsByteLocked(std::int64_t offset);
  bool IsRegionLocked(std::int64_t count, std::int64_t offset);
  // IsRegionLocked of either region, asked of the system at once where it can be.
  bool IsEitherRegionLocked(std::int64_t first_count, std::int64_t first_offset, std::int64_t second_count,
                            std::int64_t second_offset);

  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& FileName() const { return file_name_; }
  std::uint8_t AccessMode() const { return access_mode_; }
  std::uint8_t ShareMode() const { return share_mode_; }

 private:
  void CheckOpen(const char* operation) const;
  void CheckClosed(const char* operation) const;

  rtl::FileEnv* env_;
  std::unique_ptr<rtl::FileHandle> handle_;
  std::string file_name_;
  std::uint8_t access_mode_ = 1;
  std::uint8_t share_mode_ = 1;
};

// Calls `lock` up to RetryCount times, sleeping Delay ms (at least 1) after each refusal.
bool RetryLock(const TKRBRetryParams& params, const std::function<bool()>& lock);
// The sleep before the next attempt: Delay itself, but never a bare yield.
std::uint32_t RetryDelay(std::int32_t delay, std::int32_t attempt, std::int32_t retry_count);
// How far a wait that began at start_tick has come towards limit_ms, on a scale 1..255 (0 when
// limit_ms is 0 or the clock has not moved on).
std::uint8_t WaitProgress(std::uint32_t start_tick, std::uint32_t limit_ms);

}  // namespace krb
