// One page of a storage held in memory, and the thin view that page formats build on.
//
// Page geometry is settled once, by the page manager: a page carries `HeaderSize` bytes that
// its storage keeps in front of the data (the disk page header, whose layout the disk storage
// owns in engine/disk/database_format.h; 0 bytes in memory and temporary storage), and page
// formats (B-tree nodes, rows, internal files) work on the data area behind it (`GetData`,
// `GetDataSize`), so they never need to know where the page came from. This layer never reads
// or writes the header bytes: the storage does (InitNewPage, PageVersionKind).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace krb {

class TKRBPageManager;
class TKRBSessionPages;

// Where a page object lives; a page is in exactly one of them (or none once dropped). Private:
// a session's own copy of a committed page, read while another session held the cached one
// (page_manager.h), kept in that session's list for as long as it is held.
enum class TKRBPageList : std::uint8_t { None, Cache, Dirty, Private };

class TKRBPage {
 public:
  explicit TKRBPage(TKRBPageManager* manager);
  ~TKRBPage();
  TKRBPage(const TKRBPage&) = delete;
  TKRBPage& operator=(const TKRBPage&) = delete;

  std::uint8_t* GetBuffer() const { return buffer_; }
  std::int32_t GetHeaderSize() const { return HeaderSize; }
  std::int32_t GetPageSize() const { return PageSize; }
  std::uint8_t* GetData() const { return buffer_ + HeaderSize; }
  std::int32_t GetDataSize() const { return PageSize - HeaderSize; }
  // Bytes the buffer really holds (PageSize, more after ResizeBuffer).
  std::int32_t GetBufferSize() const { return buffer_size_; }

  // PageSize zero-filled bytes from the engine memory manager.
  void AllocBuffer();
  void FreeBuffer();
  // Gives the page a buffer that belongs to the storage (memory slots).
  void AttachBuffer(std::uint8_t* buffer);
  // Raises 20038 without a buffer, 20039 below the page size.
  void ResizeBuffer(std::int32_t new_size);
  // Reads the page again when the manager learnt of a change by another process since it was
  // read (its Generation is older than the manager's).
  void RefreshIfChanged();

  TKRBPageManager* Manager;
  std::int32_t PageNo = -1;
  bool OwnsBuffer = true;
  bool Dirty = false;
  std::int32_t UseCount = 0;
  TKRBPageList List = TKRBPageList::None;
  std::int32_t SessionID = 0;
  std::uint32_t VersionStamp = 0;
  // The manager's cache generation when the buffer was read or committed (page_manager.h).
  std::uint32_t Generation = 0;
  std::int32_t HeaderSize;
  std::int32_t PageSize;
  std::uint8_t VersionKind = 2;
  // Dropped from its session's list by DeletePage while held; its holder still releases it.
  bool Deleted = false;
  // Taken from the cache since the last trim looked at it (page_manager.h: eviction).
  bool Taken = false;
  // The page's format has been checked against its owner's records since its bytes were read
  // (a row page against its table's maps); cleared when they are read again. The owner keeps
  // it true as it changes the page.
  // Atomic: sessions that share a cached page may check it at once.
  std::atomic<bool> Checked{false};

 private:
  // An owned buffer has this many bytes beyond the page: a node that takes one entry above its
  // capacity until it is split (btree_node.h) grows into them without a new block.
  static constexpr std::int32_t kBufferSlack = 256;
  std::uint8_t* buffer_ = nullptr;
  std::int32_t buffer_size_ = 0;
  std::int32_t capacity_ = 0;  // bytes the buffer has room for
  bool pooled_ = false;        // an owned buffer from the page buffer pool (else the heap)
};

using TKRBPagePtr = std::shared_ptr<TKRBPage>;

// A view over one taken page for page formats; it forwards to the page.
class TKRBPageController {
 public:
  explicit TKRBPageController(TKRBPagePtr page) : page_(std::move(page)) {}
  virtual ~TKRBPageController() noexcept(false) = default;

  const TKRBPagePtr& Page() const { return page_; }
  std::int32_t GetPageNo() const { return page_->PageNo; }
  void SetPageNo(std::int32_t page_no) { page_->PageNo = page_no; }
  std::int32_t GetPageSize() const { return page_->PageSize; }
  std::uint8_t* GetBuffer() const { return page_->GetBuffer(); }
  std::uint8_t* GetData() const { return page_->GetData(); }
  std::int32_t GetDataSize() const { return page_->GetDataSize(); }
  void SetDirty(bool value) { page_->Dirty = value; }
  void ResizeBuffer(std::int32_t new_size) { page_->ResizeBuffer(new_size); }

 protected:
  TKRBPagePtr page_;
};

}  // namespace krb
