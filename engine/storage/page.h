// One page of a storage held in memory, and the thin view that page formats build on.
//
// Page geometry is settled once, by the page manager: a page carries `HeaderSize` bytes of the
// generic page header of the database file (40 on disk, 0 in memory and temporary storage),
// and page formats (B-tree nodes, rows, internal files) work on the data area behind it
// (`GetData`, `GetDataSize`), so they never need to know where the page came from.
//
// Generic page header (disk pages only; written by InitHeader):
//   OFFSET  SIZE  MEANING
//   0       4     signature "KRSP"
//   4       4     dword, 0
//   8       2     word: page type (0 = generic)
//   10      4     int32 next page of a chain (-1 none)
//   14      8     zero
//   22      4     int32 owner (-1 none; -5 and -4 select the version kind)
//   26      4     int32 -1
//   30      2     zero
//   32      8     left as they are
#pragma once

#include <cstdint>
#include <memory>

namespace krb {

class TKRBPageManager;
class TKRBSessionPages;

inline constexpr std::int32_t DiskPageHeaderSize = 40;
inline constexpr std::int32_t PageHeaderNextOffset = 10;
inline constexpr std::int32_t PageHeaderOwnerOffset = 22;

// Where a page object lives; a page is in exactly one of them (or none once dropped).
enum class TKRBPageList : std::uint8_t { None, Cache, Dirty };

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

  // PageSize zero-filled bytes from the engine memory manager, with the generic header.
  void AllocBuffer();
  void InitHeader();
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

 private:
  std::uint8_t* buffer_ = nullptr;
  std::int32_t buffer_size_ = 0;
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
