// Internal files: byte streams kept in chains of pages of one type inside the database file.
//
// Internal-file header, at the start of the first page's data area:
//   OFFSET  SIZE  MEANING
//   0       4     signature "KRSF"
//   4       4     int32: file size in bytes (the data after this header)
//   8       1     flag, always 0
//   9       3     not written
// Data position i lies in chain entry (i + 12) / PageDataSize at data offset
// (i + 12) % PageDataSize; a chain holds ceil((size + 12) / PageDataSize) pages, linked by the
// page header's next-page field (-1 on the last). Every page carries the file's page type.
//
// TKRBInternalDBFile moves the whole file through a buffer with page access through the page
// cache, so its changes commit or roll back with the session's pages. Its page list is kept in
// step with the chain on every write (pages added are appended, pages given up dropped), so a
// file kept loaded never writes through stale page numbers.
//
// TKRBInternalLockedDBFile never goes through the cache: it is written once at creation, then
// only patched in place and locked byte by byte (one byte per session slot). Its direct I/O runs
// under the page manager's header lock so that it does not interleave with page I/O of other
// threads.
//
// Every link, size and type read from the file is checked: a chain that leaves the file, loops,
// runs short or carries a foreign page type raises an engine error.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/storage/page_manager.h"

namespace krb {

class TKRBDiskPageManager;

inline constexpr std::int32_t InternalFileHeaderSize = 12;

class TKRBInternalDBFile {
 public:
  TKRBInternalDBFile(TKRBPageManager& page_manager, TKRBPageRefreshTest refresh_test, std::uint16_t file_type);
  ~TKRBInternalDBFile();
  TKRBInternalDBFile(const TKRBInternalDBFile&) = delete;
  TKRBInternalDBFile& operator=(const TKRBInternalDBFile&) = delete;

  void CreateInternalFile(std::int32_t session, std::int32_t owner);
  void OpenInternalFile(std::int32_t first_page, bool keep_loaded);
  void DeleteInternalFile(std::int32_t session, std::int32_t first_page);
  void SetBufferSize(std::int32_t size);
  // The buffer sized for a write that sets every byte of it: its old bytes are not cleared.
  std::uint8_t* SizeBufferForOverwrite(std::int32_t size);
  void ReadFile(std::int32_t session);
  void WriteFile(std::int32_t session);
  void EmptyFile(std::int32_t session);

  std::int32_t FirstPage() const { return first_page_; }
  std::int32_t Size() const { return size_; }
  std::uint8_t* Buffer() { return buffer_.data(); }
  const std::vector<std::int32_t>& PageList() const { return page_list_; }
  bool Loaded() const { return loaded_; }

 private:
  void CheckOpen(const char* operation) const;
  // Walks the chain from the first page into page_list_ (for a write or delete that was not
  // preceded by a read).
  void LearnChain(std::int32_t session);
  // `page_count` starts as the count last seen (PageCountCovering) and is read afresh from the
  // header only when a link reaches beyond it: the file may have grown since.
  void CheckLink(std::int32_t page_no, std::int32_t& page_count, std::unordered_set<std::int32_t>& visited) const;
  TKRBPagePtr Get(std::int32_t session, std::int32_t page_no);
  // Empties the buffer; once encryption is in use it may hold deciphered contents, so it is
  // wiped first.
  void ReleaseBuffer();

  TKRBPageManager& pm_;
  TKRBPageRefreshTest refresh_test_;
  std::uint16_t file_type_;
  std::int32_t first_page_ = -1;
  bool keep_loaded_ = false;
  bool loaded_ = false;
  bool chain_known_ = false;
  std::int32_t size_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::int32_t> page_list_;
};

// How long opening a locked internal file waits for its shared file lock: ten minutes.
inline constexpr std::uint32_t LockedFileOpenWaitMs = 600000;

class TKRBInternalLockedDBFile {
 public:
  TKRBInternalLockedDBFile(TKRBDiskPageManager& page_manager, std::uint16_t file_type);

  std::int32_t CreateLockedFile(std::int32_t size, std::int32_t owner);
  // False when the file lock could not be had within LockedFileOpenWaitMs (or within wait_ms).
  bool OpenLockedFile(std::int32_t first_page);
  bool OpenLockedFile(std::int32_t first_page, std::uint32_t wait_ms);
  void DeleteFile(std::int32_t session = -2);
  // The open file is one page long and that page, `first_page`, still starts a file of this
  // type, owner and size (one read of the page's headers; a short read raises).
  bool IsOnePageFileAt(std::int32_t first_page, std::int32_t owner);

  void DirectReadBuffer(void* buffer, std::int32_t count, std::int32_t position);
  void DirectWriteBuffer(const void* buffer, std::int32_t count, std::int32_t position);

  bool LockFile(bool exclusive);
  bool UnlockFile(bool exclusive);
  // Whether anybody holds the file lock (a process's handle of this file included).
  bool IsFileLocked();
  bool WaitLockFile(std::uint32_t timeout_ms, std::uint32_t sleep_ms);
  bool WaitUnlockFile(std::uint32_t timeout_ms, std::uint32_t sleep_ms);
  bool LockByte(std::int32_t position);
  bool UnlockByte(std::int32_t position);
  bool IsByteLocked(std::int32_t position);
  bool IsRegionLocked(std::int32_t position, std::int32_t count);
  // IsFileLocked() || IsRegionLocked(position, count), in one question to the system while the
  // region lies on one page.
  bool IsFileOrRegionLocked(std::int32_t position, std::int32_t count);

  std::int32_t FirstPage() const { return first_page_; }
  std::int32_t Size() const { return size_; }
  bool FileLocked() const { return file_locked_; }
  const std::vector<std::int32_t>& PageList() const { return page_list_; }
  // The configured wait of this database: RetryCount x Delay ms.

 private:
  void CheckOpen(const char* operation) const;
  std::int32_t PageIndexOf(std::int64_t position) const;
  std::int32_t PositionInPage(std::int64_t position) const;
  // Splits a range into per-page spans (absolute file offset, length); raises with the codes
  // given when it leaves the page list or the file size.
  std::vector<std::pair<std::int64_t, std::int32_t>> Spans(std::int32_t position, std::int32_t count, int first_code,
                                                           int last_code, int size_code, bool check_size);

  TKRBDiskPageManager& pm_;
  std::uint16_t file_type_;
  std::int32_t first_page_ = -1;
  std::int32_t size_ = 0;
  std::vector<std::int32_t> page_list_;
  bool file_locked_ = false;
};

}  // namespace krb
