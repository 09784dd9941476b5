/*
 * Wraps one rtl::FileHandle and turns its system errors into engine errors that carry the file
 * name and the system's text. CreateFile or OpenFile fills the handle, CloseFile gives it up, and
 * the operations between them start by checking that it is there, except ModifiedStamp, which
 * answers -1 instead. The share mode stored at the open decides later whether the lock calls reach
 * the system at all. Lock calls report a refusal as a plain answer rather than an error, so that
 * RetryLock can repeat them with a pause.
 */
#include "engine/disk/database_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/foundation/constants.h"
#include "engine/foundation/containers.h"
#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/wait_cancel.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"

namespace krb {

namespace {

int ErrorOf(const rtl::EOSError& e) { return e.ErrorCode(); }
std::string TextOf(int error) { return std::strerror(error); }

}  // namespace

// An env that is passed in is kept as a bare pointer and not owned, so it must outlive this
// object.
TKRBDatabaseFile::TKRBDatabaseFile(rtl::FileEnv* env) : env_(env ? env : &rtl::DefaultFileEnv()) {}

TKRBDatabaseFile::~TKRBDatabaseFile() {
  try {
    if (IsOpen()) CloseFile();
  } catch (...) {
    // The handle is gone either way; a destructor cannot report.
  }
}

void TKRBDatabaseFile::CheckOpen(const char* operation) const {
  if (!IsOpen()) RaiseEngineError("Cannot perform this operation (%s) on a closed file", {operation}, 30376);
}

void TKRBDatabaseFile::CheckClosed(const char* operation) const {
  if (IsOpen()) RaiseEngineError("Cannot perform this operation (%s) on a opened file", {operation}, 30377);
}

void TKRBDatabaseFile::CreateFile(const std::string& file_name) {
  CheckClosed("CreateFile");
  if (file_name.empty()) RaiseEngineError("Cannot create file with blank FileName", 30374);
  try {
    // The file is asked for without sharing, so a handle that someone else has on it makes the
    // create fail before anything is emptied.
    handle_ = env_->OpenFile(file_name, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                             rtl::FileCreation::kCreateAlways);
  } catch (const rtl::EOSError& e) {
    RaiseEngineError("Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                     {file_name, ErrorOf(e), TextOf(ErrorOf(e))}, 30361);
  }
  // Name and modes are set after the handle is there; a create that fails leaves the former
  // values. Share mode 0 also switches off the byte locks for this handle.
  file_name_ = file_name;
  access_mode_ = 1;
  share_mode_ = 0;
}

void TKRBDatabaseFile::OpenFile(const std::string& file_name, std::uint8_t& share_mode, std::uint8_t& access_mode,
                                const TKRBRetryParams* wait) {
  CheckClosed("OpenFile");
  // Both modes are checked before the disk is touched. Beyond this point each is 0 or 1, which
  // lets the mapping below test for 0 alone.
  if (access_mode > 1) RaiseEngineError("Unknown Access mode: '%d'", {access_mode}, 30366);
  if (share_mode > 1) RaiseEngineError("Unknown Share mode: '%d'", {share_mode}, 30367);
  // A missing file gets its own code here; a file that vanishes between this look and the open
  // still ends in 30364 below.
  if (file_name.empty() || ::access(file_name.c_str(), F_OK) != 0)
    RaiseEngineError("Error - database file '%s' does not exists", {file_name}, 11351);
  // access_mode is the caller's variable, so the caller learns of the step down to read-only. It
  // must come before `access` is derived from it.
  if (access_mode == 1 && ::access(file_name.c_str(), W_OK) != 0) access_mode = 0;
  const rtl::FileShare share = share_mode == 0 ? rtl::FileShare::kNone : rtl::FileShare::kReadWrite;
  const rtl::FileAccess access = access_mode == 0 ? rtl::FileAccess::kRead : rtl::FileAccess::kReadWrite;
  int error = 0;
  // The lambda keeps the error code instead of throwing, because the same attempt is made once
  // directly and then perhaps many times through RetryLock.
  auto open = [&] {
    try {
      handle_ = env_->OpenFile(file_name, access, share, rtl::FileCreation::kOpenExisting);
      return true;
    } catch (const rtl::EOSError& e) {
      error = ErrorOf(e);
      return false;
    }
  };
  bool opened = open();
  // The wait is for sharing violations alone. The predicate also answers true when another error
  // turns up, which ends the retries at once; `opened` is still false then, and that last error is
  // the one raised below.
  if (!opened && error == rtl::kSharingViolation && wait != nullptr && share_mode == 1)
    RetryLock(*wait, [&] { return (opened = open()) || error != rtl::kSharingViolation; });
  if (!opened)
    RaiseEngineError("Cannot open file:'%s' Error code: %d. ErrorMessage: %s", {file_name, error, TextOf(error)},
                     30364);
  file_name_ = file_name;
  access_mode_ = access_mode;
  share_mode_ = share_mode;
}

void TKRBDatabaseFile::CloseFile() {
  CheckOpen("CloseFile");
  // The handle leaves the member first, so the object counts as closed even when the close fails,
  // and a later CreateFile or OpenFile is accepted.
  std::unique_ptr<rtl::FileHandle> handle = std::move(handle_);
  try {
    // A real file is closed by an explicit call so that its error can be reported. Any other kind
    // of handle, such as a test's fake, is just destroyed.
    if (auto* real = dynamic_cast<rtl::WinFile*>(handle.get())) real->Close();
    handle.reset();
  } catch (const rtl::EOSError& e) {
    RaiseEngineError("Cannot close file:'%s' Error code: %d. ErrorMessage: %s",
                     {file_name_, ErrorOf(e), TextOf(ErrorOf(e))}, 30365);
  }
}

void TKRBDatabaseFile::SetSize(std::int64_t size) {
  CheckOpen("SetSize");
  try {
    handle_->SetEndOfFile(size);
  } catch (const rtl::EOSError& e) {
    RaiseEngineError("Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s",
                     {file_name_, size, ErrorOf(e), TextOf(ErrorOf(e))}, 30370);
  }
}

std::int64_t TKRBDatabaseFile::GetSize() {
  CheckOpen("GetSize");
  try {
    return handle_->Size();
  } catch (const rtl::EOSError& e) {
    RaiseEngineError("Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                     {file_name_, ErrorOf(e), TextOf(ErrorOf(e))}, 30371);
  }
}

std::int64_t TKRBDatabaseFile::ModifiedStamp() noexcept {
  // There is no CheckOpen here because it raises, and an exception leaving a noexcept function
  // ends the program.
  if (!handle_) return -1;
  try {
    return handle_->ModifiedStamp();
  } catch (const rtl::EOSError&) {
    return -1;
  }
}

bool TKRBDatabaseFile::Identity(std::uint64_t& device, std::uint64_t& inode) {
  CheckOpen("Identity");
  try {
    // A closed file still raises; false means that the system could not tell the numbers, and the
    // two outputs are then not to be used.
    return handle_->Identity(device, inode);
  } catch (const rtl::EOSError&) {
    return false;
  }
}

void TKRBDatabaseFile::ReadBuffer(void* buffer, int native_code, std::int64_t position, std::int64_t count) {
  CheckOpen("ReadBuffer");
  auto beyond_eof = [&](std::int64_t size) {
    RaiseEngineError("Disk file read error - cannot read beyond EOF. Position = %d, Count = %d, File size = %d",
                     {position, count, size}, 11673);
  };
  // Negative values are refused before the cast to size_t, which would turn a count of -1 into an
  // enormous length.
  if (position < 0 || count < 0) beyond_eof(GetSize());
  int error = 0;
  std::size_t got = 0;
  try {
    got = handle_->ReadAt(position, buffer, static_cast<std::size_t>(count));
  } catch (const rtl::EOSError& e) {
    error = ErrorOf(e);
  }
  if (error == 0 && got == static_cast<std::size_t>(count)) return;
  // The size is asked only when the read came up short (a read per page must not cost a second
  // call): a range beyond the end is that error, anything else a failed read.
  const std::int64_t size = GetSize();
  // With a file of 100 bytes, position 90 and count 20 the read gets 10 bytes without an error,
  // and 110 > 100 makes it 11673. If the size covers the range by now, the short read falls
  // through to the caller's code.
  if (error == 0 && position + count > size) beyond_eof(size);
  // A short read means the file changed under us; the caller must not use a half-filled buffer.
  if (error != 0 || got != static_cast<std::size_t>(count))
    RaiseEngineError(
        "Cannot Read from file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, ErrorCode:%d. "
        "ErrorMessage: %s",
        {file_name_, position, count, position + static_cast<std::int64_t>(got), size, error,
         error ? TextOf(error) : std::string("short read")},
        native_code);
}

std::int64_t TKRBDatabaseFile::ReadUpTo(void* buffer, int native_code, std::int64_t position, std::int64_t count) {
  CheckOpen("ReadUpTo");
  if (position < 0 || count < 0)
    RaiseEngineError("Disk file read error - cannot read beyond EOF. Position = %d, Count = %d, File size = %d",
                     {position, count, GetSize()}, 11673);
  try {
    // The count is handed back as it came, so a position at or past the end is no error here,
    // unlike in ReadBuffer. The caller must look at the answer before using the buffer.
    return static_cast<std::int64_t>(handle_->ReadAt(position, buffer, static_cast<std::size_t>(count)));
  } catch (const rtl::EOSError& e) {
    const int error = ErrorOf(e);
    RaiseEngineError(
        "Cannot Read from file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, ErrorCode:%d. "
        "ErrorMessage: %s",
        {file_name_, position, count, position, GetSize(), error, TextOf(error)}, native_code);
  }
}

void TKRBDatabaseFile::WriteBuffer(const void* buffer, int native_code, std::int64_t position, std::int64_t count) {
  CheckOpen("WriteBuffer");
  // A bad range is raised under the caller's code, or under 30372 when the caller passes 0. The
  // FilePosition in the message is a fixed 0, since nothing was written.
  if (position < 0 || count < 0)
    RaiseEngineError("Cannot Set File Position to %d. FileName='%s'. FilePosition = %d, FileSize = %d",
                     {position, file_name_, 0, GetSize()}, native_code ? native_code : 30372);
  try {
    handle_->WriteAt(position, buffer, static_cast<std::size_t>(count));
  } catch (const rtl::EOSError& e) {
    // The size only adds to the message of the write's error; unknown, it reads -1.
    std::int64_t size = -1;
    IgnoreCleanupFailure([&] { size = handle_->Size(); });
    RaiseEngineError(
        "Cannot Write to file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, ErrorCode:%d. "
        "ErrorMessage: %s",
        {file_name_, position, count, position, size, ErrorOf(e), TextOf(ErrorOf(e))}, native_code);
  }
}

void TKRBDatabaseFile::FlushFileBuffers(bool data_only) {
  CheckOpen("FlushFileBuffers");
  try {
    if (data_only) {
      handle_->FlushData();
    } else {
      handle_->Flush();
    }
  } catch (const rtl::EOSError& e) {
    RaiseEngineError("Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                     {file_name_, ErrorOf(e), TextOf(ErrorOf(e))}, 30379);
  }
}

bool TKRBDatabaseFile::LockByte(std::int64_t count, bool exclusive, std::int64_t offset) {
  CheckOpen("LockByte");
  if (count < 0) throw rtl::ERangeError("Range check error");
  // Without sharing no other handle can have the file open, so there is nobody to lock against. A
  // count below zero raises even then, as it is checked first.
  if (share_mode_ == 0) return true;
  try {
    // When IsWinNT is false, a shared request is taken as an exclusive one, so readers then shut
    // each other out too.
    return handle_->LockRange(offset, count, exclusive || !IsWinNT);
  } catch (const rtl::EOSError&) {
    return false;
  }
}

// The exclusive flag is left unnamed because it plays no part: offset and count alone say which
// range is given back.
bool TKRBDatabaseFile::UnlockByte(std::int64_t count, bool, std::int64_t offset) {
  CheckOpen("UnlockByte");
  if (count < 0) throw rtl::ERangeError("Range check error");
  if (share_mode_ == 0) return true;
  try {
    return handle_->UnlockRange(offset, count);
  } catch (const rtl::EOSError&) {
    return false;
  }
}

bool TKRBDatabaseFile::IsByteLocked(std::int64_t offset) { return IsRegionLocked(1, offset); }

bool TKRBDatabaseFile::IsEitherRegionLocked(std::int64_t first_count, std::int64_t first_offset,
                                            std::int64_t second_count, std::int64_t second_offset) {
  CheckOpen("IsRegionLocked");
  if (first_count < 0 || second_count < 0) throw rtl::ERangeError("Range check error");
  // An unshared file has no locks on it, so the answer is false without asking the system, in step
  // with LockByte, which grants everything in that mode.
  if (share_mode_ == 0) return false;
  try {
    return handle_->IsEitherRangeLocked(first_offset, first_count, second_offset, second_count, true);
  } catch (const rtl::EOSError&) {
    return true;  // as a refused lock answers
  }
}

bool TKRBDatabaseFile::IsRegionLocked(std::int64_t count, std::int64_t offset) {
  CheckOpen("IsRegionLocked");
  if (count < 0) throw rtl::ERangeError("Range check error");
  if (share_mode_ == 0) return false;
  try {
    return handle_->IsRangeLocked(offset, count, true);
  } catch (const rtl::EOSError&) {
    return true;  // as a refused lock answers
  }
}

// Attempt number and retry count are ignored, so the pause stays the same for the whole wait; 0
// and negative delays become 1 ms.
std::uint32_t RetryDelay(std::int32_t delay, std::int32_t, std::int32_t) {
  return delay < 1 ? 1u : static_cast<std::uint32_t>(delay);
}

// The lock is tried before the cancel flag is looked at, so a cancelled wait still gets one
// attempt. A RetryCount of 0 answers false without calling `lock`. The default parameters sleep
// 20000 x 16 ms, 320 seconds in all, besides the time the attempts take.
bool RetryLock(const TKRBRetryParams& params, const std::function<bool()>& lock) {
  for (std::int32_t attempt = 0; attempt < params.RetryCount; ++attempt) {
    if (lock()) return true;
    if (WaitCancelled()) return false;
    rtl::Sleep(RetryDelay(params.Delay, attempt, params.RetryCount));
  }
  return false;
}

std::uint8_t WaitProgress(std::uint32_t start_tick, std::uint32_t limit_ms) {
  const std::uint32_t now = rtl::GetTickCount();
  if (limit_ms == 0 || now == start_tick) return 0;
  const std::uint64_t elapsed = TickDifference(now, start_tick);
  // The product is formed in 64 bits, as 32 would overflow after about 4.7 hours. For 500 of 1000
  // ms, 500 * 255 / 1000 is 127 and the answer 128; the added 1 keeps a wait that has begun apart
  // from 0.
  const std::uint64_t r = elapsed * 255u / limit_ms;
  return r >= 255 ? 255 : static_cast<std::uint8_t>(r + 1);
}

}  // namespace krb
