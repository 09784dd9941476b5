/*
 * Stores a stream of bytes in a chain of database pages: a page's header links to the next, -1
 * ends the chain, and the first page's data starts with a "KRSF" signature and the stream's
 * length. TKRBInternalDBFile works through a session's page manager and holds the whole stream in
 * memory: open, read, change the buffer, write, with the chain lengthened or cut to fit.
 * TKRBInternalLockedDBFile has a size fixed at creation, reads and writes ranges directly in the
 * database file and places locks there. It must be opened after creation, because opening gathers
 * the page list its other operations use.
 */
#include "engine/disk/internal_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/crypto/crypto_util.h"
#include "engine/crypto/engine_crypt.h"
#include "engine/base/coding.h"
#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/threads.h"

namespace krb {


namespace {

// Damage to a chain ends here: a link out of range or met twice, a page of another type, or a
// declared size the database file could not hold. page_no is the page at which the walk stopped.
[[noreturn]] void RaiseChain(std::uint16_t type, std::int32_t page_no) {
  RaiseEngineError("Error - damaged internal file chain, type = %d, pageNo = %d", {type, page_no}, 10993);
}

void StoreFileHeader(std::uint8_t* data, std::int32_t size) {
  std::memcpy(data, "KRSF", 4);
  StoreLE32(data + 4, size);
  data[8] = 0;
}

// Releases a taken page at the end of a scope, also on failure.
class PageHold {
 public:
  // Owns one taken page; not copyable, since two holders would give the same page back twice.
  PageHold(TKRBPageManager& pm, TKRBPagePtr page) : pm_(pm), page_(std::move(page)) {}
  ~PageHold() { pm_.ReleasePageOnCleanup(page_); }
  PageHold(const PageHold&) = delete;
  PageHold& operator=(const PageHold&) = delete;
  TKRBPage* operator->() const { return page_.get(); }
  std::uint8_t* Header() const { return page_->GetBuffer(); }
  std::uint8_t* Data() const { return page_->GetData(); }
  // Gives the page back early through the normal path. The pointer is moved out first, so that the
  // destructor does not give the same page back again if ReleasePage throws.
  void Release() {
    TKRBPagePtr p = std::move(page_);
    pm_.ReleasePage(p);
  }

 private:
  TKRBPageManager& pm_;
  TKRBPagePtr page_;
};

// Pages needed for size bytes plus the file header, rounded up. With 100 data bytes a page and a
// 10-byte header, 90 bytes give (90 + 10 + 99) / 100 = 1 page and 91 bytes give 2. A size of 0
// still needs one page, for the header. The sum is 64 bits wide, so a damaged size near the 32-bit
// limit cannot overflow it.
std::int64_t ChainPages(std::int64_t size, std::int32_t data_size) {
  return (size + InternalFileHeaderSize + data_size - 1) / data_size;
}

}  // namespace

// ---------------------------------------------------------------- TKRBInternalDBFile

TKRBInternalDBFile::TKRBInternalDBFile(TKRBPageManager& page_manager, TKRBPageRefreshTest refresh_test,
                                       std::uint16_t file_type)
    : pm_(page_manager), refresh_test_(std::move(refresh_test)), file_type_(file_type) {}

TKRBInternalDBFile::~TKRBInternalDBFile() { ReleaseBuffer(); }

// Wipes before clearing, because clear() leaves the old bytes in memory. size_ is not touched:
// callers must set it too, as WriteFile copies size_ bytes out of the buffer.
void TKRBInternalDBFile::ReleaseBuffer() {
  if (EncryptionUsed) SecureWipe(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TKRBInternalDBFile::CheckOpen(const char* operation) const {
  if (first_page_ < 0)
    RaiseEngineError("Cannot perform this operation (%s) on closed internal file", {operation}, 30389);
}

// The refresh test is passed as a pointer to the member, or as null when the constructor got an
// empty one.
TKRBPagePtr TKRBInternalDBFile::Get(std::int32_t session, std::int32_t page_no) {
  return pm_.GetPage(session, page_no, refresh_test_ ? &refresh_test_ : nullptr);
}

// Checks a link before its page is taken. The page count is read again only when the link lies
// beyond the known one, as the file may have grown since; the caller keeps the newer count for the
// rest of its walk. Pages 0 to 2 are the first map pages and never part of a chain. The visited
// set turns a loop into an error instead of an endless walk.
void TKRBInternalDBFile::CheckLink(std::int32_t page_no, std::int32_t& page_count,
                                   std::unordered_set<std::int32_t>& visited) const {
  if (page_no >= page_count) page_count = pm_.GetPageCount();
  if (page_no < 3 || page_no >= page_count || !visited.insert(page_no).second) RaiseChain(file_type_, page_no);
}

void TKRBInternalDBFile::CreateInternalFile(std::int32_t session, std::int32_t owner) {
  PageHold page(pm_, pm_.NewPage(session));
  StoreLE16(page.Header() + PhType, file_type_);
  StoreLE32(page.Header() + PhOwner, owner);
  StoreLE32(page.Header() + PhNextPage, -1);
  StoreFileHeader(page.Data(), 0);
  page->Dirty = true;
  first_page_ = page->PageNo;
  page.Release();
  // The chain is this single page, so a following WriteFile need not walk it.
  page_list_ = {first_page_};
  chain_known_ = true;
  ReleaseBuffer();
  size_ = 0;
  loaded_ = false;
}

// Reads nothing yet, so a bad page number of 3 or more shows only at the first read or write. With
// chain_known_ false, a write without a prior read walks the chain first and so finds the old
// pages to reuse or delete.
void TKRBInternalDBFile::OpenInternalFile(std::int32_t first_page, bool keep_loaded) {
  if (first_page < 3)
    RaiseEngineError("Error - cannot open internal file, type = %d, pageNo = %d", {file_type_, first_page}, 10698);
  first_page_ = first_page;
  page_list_ = {first_page};
  chain_known_ = false;
  ReleaseBuffer();
  size_ = 0;
  keep_loaded_ = keep_loaded;
  loaded_ = false;
}

// Zeroes the whole buffer, including bytes that were there before; it does not extend existing
// content.
void TKRBInternalDBFile::SetBufferSize(std::int32_t size) {
  std::uint8_t* out = SizeBufferForOverwrite(size);
  std::fill(out, out + buffer_.size(), std::uint8_t{0});
}

// For callers that fill all size bytes themselves: bytes kept from earlier content stay as they
// were. A negative size counts as 0, and a size of 0 makes the next WriteFile empty the file. The
// pointer holds only until the buffer is resized again.
std::uint8_t* TKRBInternalDBFile::SizeBufferForOverwrite(std::int32_t size) {
  buffer_.resize(static_cast<std::size_t>(std::max(size, 0)));
  size_ = std::max(size, 0);
  return buffer_.data();
}

// Walks the chain and copies its data into the buffer, noting the page numbers for a later
// WriteFile. With keep_loaded_ set, a file already read is not read again, so changes made
// elsewhere are not seen until it is reopened.
void TKRBInternalDBFile::ReadFile(std::int32_t session) {
  CheckOpen("ReadFile");
  if (keep_loaded_ && loaded_) return;
  const std::int32_t data_size = pm_.GetPageDataSize();
  std::int32_t page_count = pm_.PageCountCovering(first_page_);
  page_list_.clear();
  // Stays false until the walk has succeeded, so that a write after a failed read learns the chain
  // anew rather than trusting a partial list.
  chain_known_ = false;
  ReleaseBuffer();
  std::int32_t declared = 0;
  std::int64_t done = 0;
  std::int32_t page_no = first_page_;
  std::int32_t next = -1;
  std::unordered_set<std::int32_t> visited;
  try {
    do {
      CheckLink(page_no, page_count, visited);
      PageHold page(pm_, Get(session, page_no));
      if (StoredPageType(page.Header()) != file_type_) RaiseChain(file_type_, page_no);
      page_list_.push_back(page_no);
      std::int32_t start = 0;
      if (page_list_.size() == 1) {
        if (std::memcmp(page.Data(), "KRSF", 4) != 0)
          RaiseEngineError("Invalid signature = %s. Should be %s",
                           {std::string(reinterpret_cast<const char*>(page.Data()), 4), "KRSF"}, 10644);
        declared = LoadLEInt32(page.Data() + 4);
        // A size that the file's pages could not hold is damage, not a reason to allocate it.
        if (declared >= 0 && ChainPages(declared, data_size) > page_count) page_count = pm_.GetPageCount();
        if (declared < 0 || ChainPages(declared, data_size) > page_count) RaiseChain(file_type_, page_no);
        buffer_.resize(static_cast<std::size_t>(declared));
        start = InternalFileHeaderSize;
      }
      // The first page carries less, as the file header takes its start. With 100 data bytes a
      // page and a 10-byte header, 200 bytes are read as 90, 100 and 10.
      const std::int64_t n = std::min<std::int64_t>(data_size - start, declared - done);
      if (n > 0) std::memcpy(buffer_.data() + done, page.Data() + start, static_cast<std::size_t>(n));
      done += std::max<std::int64_t>(n, 0);
      next = LoadLEInt32(page.Header() + PhNextPage);
      page_no = next;
    } while (done < declared && next != -1);
    // Reached with too few bytes when the chain ends before the declared size.
    if (done != declared) RaiseEngineError("Cannot read file. Size = %d, BytesRead = %d", {declared, done}, 10663);
    // Pages the chain still links behind the data belong to the file too (a shrink never leaves
    // any, but an older file may); they are given up with the next write.
    std::int32_t link = next;
    while (done >= declared && link != -1) {
      // Uses the same visited set as the data pages, so a trailing link back into the data is
      // refused as well.
      CheckLink(link, page_count, visited);
      PageHold page(pm_, Get(session, link));
      if (StoredPageType(page.Header()) != file_type_) RaiseChain(file_type_, link);
      page_list_.push_back(link);
      link = LoadLEInt32(page.Header() + PhNextPage);
    }
  } catch (...) {
    // A half-read stream must not be taken for the file's content: size and buffer go back to
    // empty, and the list to the one page that is known.
    ReleaseBuffer();
    size_ = 0;
    page_list_ = {first_page_};
    throw;
  }
  size_ = declared;
  chain_known_ = true;
  loaded_ = true;
}

// Collects the page numbers without looking at the data or signature. chain_known_ is set last, so
// when WriteFile or EmptyFile calls this and a link is bad, the next call walks again.
void TKRBInternalDBFile::LearnChain(std::int32_t session) {
  std::int32_t page_count = pm_.PageCountCovering(first_page_);
  page_list_.clear();
  std::unordered_set<std::int32_t> visited;
  std::int32_t link = first_page_;
  do {
    CheckLink(link, page_count, visited);
    PageHold page(pm_, Get(session, link));
    if (StoredPageType(page.Header()) != file_type_) RaiseChain(file_type_, link);
    page_list_.push_back(link);
    link = LoadLEInt32(page.Header() + PhNextPage);
  } while (link != -1);
  chain_known_ = true;
}

// Writes the buffer over the existing pages in order, adding pages when it has grown and deleting
// the surplus when it has shrunk. The first page never changes, so its stored number stays valid.
void TKRBInternalDBFile::WriteFile(std::int32_t session) {
  CheckOpen("WriteFile");
  if (size_ == 0) {
    EmptyFile(session);
    return;
  }
  if (!chain_known_) LearnChain(session);
  const std::int32_t data_size = pm_.GetPageDataSize();
  const auto needed = static_cast<std::size_t>(ChainPages(size_, data_size));
  // New pages first, so that a failing allocation leaves the chain as it was.
  while (page_list_.size() < needed) {
    PageHold page(pm_, pm_.NewPage(session));
    StoreLE16(page.Header() + PhType, file_type_);
    // Ends the chain for now; the real link is set in the write loop below, once all page numbers
    // are known.
    StoreLE32(page.Header() + PhNextPage, -1);
    page->Dirty = true;
    page_list_.push_back(page->PageNo);
  }
  std::int64_t done = 0;
  {
    // The pages are written under one hold of the cache's lock (a record write's publish holds
    // it already): each is taken and given back without a page reference of its own.
    TKRBPageManager::LockScope lock(pm_);
    for (std::size_t c = 0; c < needed; ++c) {
      TKRBPage& page = *pm_.TakePage(session, page_list_[c], refresh_test_ ? &refresh_test_ : nullptr);
      page.Dirty = true;
      std::int32_t start = 0;
      if (c == 0) {
        StoreFileHeader(page.GetData(), size_);
        start = InternalFileHeaderSize;
      }
      // At least one byte for each page, because ChainPages counts no page the data does not
      // reach.
      const std::int64_t n = std::min<std::int64_t>(data_size - start, size_ - done);
      std::memcpy(page.GetData() + start, buffer_.data() + done, static_cast<std::size_t>(n));
      done += n;
      // Every link is written anew. The last needed page gets -1, which detaches surplus pages
      // before they are deleted below.
      StoreLE32(page.GetBuffer() + PhNextPage, c + 1 < needed ? page_list_[c + 1] : -1);
      pm_.GiveBack(page);
    }
  }
  for (std::size_t c = needed; c < page_list_.size(); ++c) pm_.DeletePage(session, page_list_[c]);
  page_list_.resize(needed);
  if (done != size_) RaiseEngineError("Cannot write file. Size = %d, BytesWrite = %d", {size_, done}, 10664);
}

// Shrinks the chain to its first page, with a stored size of 0. That page is kept, as its number
// is what the file is opened by.
void TKRBInternalDBFile::EmptyFile(std::int32_t session) {
  CheckOpen("EmptyFile");
  if (!chain_known_) LearnChain(session);
  {
    // The hold ends with this block, so the first page is given back before the others are
    // deleted.
    PageHold page(pm_, Get(session, first_page_));
    page->Dirty = true;
    StoreLE16(page.Header() + PhType, file_type_);
    StoreLE32(page.Header() + PhNextPage, -1);
    StoreFileHeader(page.Data(), 0);
  }
  for (std::size_t c = 1; c < page_list_.size(); ++c) pm_.DeletePage(session, page_list_[c]);
  page_list_ = {first_page_};
  ReleaseBuffer();
  size_ = 0;
}

// Needs no open file: it takes the first page from the caller and walks the chain from there.
// Afterwards the object is closed, and CheckOpen refuses further use until a file is created or
// opened.
void TKRBInternalDBFile::DeleteInternalFile(std::int32_t session, std::int32_t first_page) {
  ReleaseBuffer();
  size_ = 0;
  first_page_ = first_page;
  LearnChain(session);
  for (std::int32_t page_no : page_list_) pm_.DeletePage(session, page_no);
  page_list_.clear();
  chain_known_ = false;
  loaded_ = false;
  first_page_ = -1;
}

// ---------------------------------------------------------------- TKRBInternalLockedDBFile

TKRBInternalLockedDBFile::TKRBInternalLockedDBFile(TKRBDiskPageManager& page_manager, std::uint16_t file_type)
    : pm_(page_manager), file_type_(file_type) {}

void TKRBInternalLockedDBFile::CheckOpen(const char* operation) const {
  if (first_page_ < 0)
    RaiseEngineError("Cannot perform this operation (%s) on closed internal file", {operation}, 10642);
}

// Page of the chain that holds a position. The file header shifts everything: with 100 data bytes
// a page and a 10-byte header, position 120 is byte 130 of the chain, so page index 1 and, in
// PositionInPage, offset 30.
std::int32_t TKRBInternalLockedDBFile::PageIndexOf(std::int64_t position) const {
  return static_cast<std::int32_t>((position + InternalFileHeaderSize) / pm_.GetPageDataSize());
}

std::int32_t TKRBInternalLockedDBFile::PositionInPage(std::int64_t position) const {
  return static_cast<std::int32_t>((position + InternalFileHeaderSize) % pm_.GetPageDataSize());
}

// Creates a file whose size stays fixed and writes its pages directly. Returns the size, not the
// page number, which is left in first_page_.
std::int32_t TKRBInternalLockedDBFile::CreateLockedFile(std::int32_t size, std::int32_t owner) {
  if (size < 1) RaiseEngineError("Error - invalid file size = %d", {size}, 10645);
  const std::int32_t page_size = pm_.GetPageSize();
  const std::int32_t data_size = pm_.GetPageDataSize();
  const auto n = static_cast<std::int32_t>(ChainPages(size, data_size));
  std::vector<std::uint8_t> page(static_cast<std::size_t>(page_size));
  std::int32_t cur = pm_.AllocatePageNo();
  for (std::int32_t i = 0; i < n; ++i) {
    // The next page is allocated before the current one is written, as the current header must
    // already name it.
    const std::int32_t next = i < n - 1 ? pm_.AllocatePageNo() : -1;
    // An encrypted file starts with random filler, a plain one with zeros. Reads decrypt what they
    // find, so in an encrypted file a range must be written before its content means anything.
    if (pm_.IsEncrypted()) FillRandomBytes(page.data(), page_size);
    else std::fill(page.begin(), page.end(), 0);
    BuildPageHeader(page.data(), file_type_, next, owner);
    rtl::CriticalSectionGuard guard(pm_.HeaderLock());
    // Offsets of page parts count from the start of the page's data, so the page header lies at a
    // negative one.
    pm_.WritePagePart(page.data(), cur, PageHeaderSize, -PageHeaderSize);
    if (i == 0) {
      first_page_ = cur;
      StoreFileHeader(page.data() + PageHeaderSize, size);
      pm_.WritePagePart(page.data() + PageHeaderSize, cur, data_size, 0);
      pm_.WritePagePart(page.data() + PageHeaderSize, cur, InternalFileHeaderSize, 0);
    } else {
      pm_.WritePagePart(page.data() + PageHeaderSize, cur, data_size, 0);
    }
    cur = next;
  }
  size_ = size;
  // Left empty on purpose of order: OpenLockedFile must run before ranges can be read or written
  // or bytes locked.
  page_list_.clear();
  return size;
}

bool TKRBInternalLockedDBFile::OpenLockedFile(std::int32_t first_page) {
  return OpenLockedFile(first_page, LockedFileOpenWaitMs);
}

// Reads the page list under a shared file lock. Returns false only when that lock was not obtained
// in time; damage raises an error.
bool TKRBInternalLockedDBFile::OpenLockedFile(std::int32_t first_page, std::uint32_t wait_ms) {
  file_locked_ = false;
  // Set before waiting, because the lock is taken on this page.
  first_page_ = first_page;
  if (first_page <= 3)
    RaiseEngineError("Error - cannot open internal file, type = %d, pageNo = %d", {file_type_, first_page}, 10697);
  // Waits while another session or process holds the file lock exclusively (a lock change of
  // a table in progress), polling every millisecond rather than spinning.
  if (!WaitLockFile(wait_ms, 1)) return false;
  // The failure is kept and raised again only after the shared lock has been given back, so that a
  // damaged file does not stay locked.
  std::exception_ptr failure;
  try {
    size_ = 0;
    page_list_.clear();
    const std::int32_t page_count = pm_.GetPageCount();
    const std::int32_t data_size = pm_.GetPageDataSize();
    std::size_t length = 0;
    std::int32_t page_no = first_page;
    std::uint8_t header[PageHeaderSize];
    std::uint8_t file_header[InternalFileHeaderSize];
    while (page_no != -1) {
      // length is 0 until the first page has told the size. From then on a chain longer than its
      // size needs is refused, which also stops a loop without a visited set.
      if (page_no < 3 || page_no >= page_count || (length != 0 && page_list_.size() >= length))
        RaiseChain(file_type_, page_no);
      {
        rtl::CriticalSectionGuard guard(pm_.HeaderLock());
        pm_.ReadPagePart(header, page_no, PageHeaderSize, -PageHeaderSize);
        if (page_list_.empty()) pm_.ReadPagePart(file_header, page_no, InternalFileHeaderSize, 0);
      }
      const std::uint16_t type = StoredPageType(header);
      if (type != file_type_)
        RaiseEngineError("Error - invalid page type = %d instead of %d, pageNo = %d", {type, file_type_, page_no},
                         10643);
      if (page_list_.empty()) {
        if (std::memcmp(file_header, "KRSF", 4) != 0)
          RaiseEngineError("Invalid signature = %s. Should be %s",
                           {std::string(reinterpret_cast<const char*>(file_header), 4), "KRSF"}, 10644);
        size_ = LoadLEInt32(file_header + 4);
        if (size_ <= 0) RaiseEngineError("Error - invalid file size = %d", {size_}, 10645);
        const std::int64_t pages = ChainPages(size_, data_size);
        if (pages > page_count) RaiseChain(file_type_, page_no);
        length = static_cast<std::size_t>(pages);
      }
      page_list_.push_back(page_no);
      page_no = LoadLEInt32(header + PhNextPage);
    }
    // Catches the chain that ends too early. Unlike ReadFile, surplus pages are not accepted here
    // either.
    if (page_list_.size() != length) RaiseChain(file_type_, first_page);
  } catch (...) {
    failure = std::current_exception();
    size_ = 0;
    page_list_.clear();
  }
  WaitUnlockFile(LockedFileOpenWaitMs, 1);
  if (failure) std::rethrow_exception(failure);
  return true;
}

// Checks with two small reads whether the page list and size from the last open still fit, sparing
// a full reopen. A file of several pages gives false, as its later links would have to be read
// too.
bool TKRBInternalLockedDBFile::IsOnePageFileAt(std::int32_t first_page, std::int32_t owner) {
  if (first_page != first_page_ || page_list_.size() != 1) return false;
  std::uint8_t header[PageHeaderSize];
  std::uint8_t file_header[InternalFileHeaderSize];
  {
    rtl::CriticalSectionGuard guard(pm_.HeaderLock());
    pm_.ReadPagePart(header, first_page, PageHeaderSize, -PageHeaderSize);
    pm_.ReadPagePart(file_header, first_page, InternalFileHeaderSize, 0);
  }
  return StoredPageType(header) == file_type_ && LoadLEInt32(header + PhOwner) == owner &&
         LoadLEInt32(header + PhNextPage) == -1 && std::memcmp(file_header, "KRSF", 4) == 0 &&
         LoadLEInt32(file_header + 4) == size_;
}

// Deletes the pages gathered by OpenLockedFile; the list is empty after CreateLockedFile alone.
void TKRBInternalLockedDBFile::DeleteFile(std::int32_t session) {
  CheckOpen("DeleteFile");
  for (std::int32_t page_no : page_list_) pm_.DeletePage(session, page_no);
}

// Turns a range of the file into stretches (offset, length) of the database file. With 100 data
// bytes a page and a 10-byte header, position 80 and count 50 cover chain bytes 90 to 139: 10
// bytes at the end of the first page and 40 at the start of the second. The three codes tell a bad
// start, an end beyond the chain and an end beyond the size apart.
std::vector<std::pair<std::int64_t, std::int32_t>> TKRBInternalLockedDBFile::Spans(
    std::int32_t position, std::int32_t count, int first_code, int last_code, int size_code, bool check_size) {
  const auto list = static_cast<std::int32_t>(page_list_.size());
  auto fail = [&](int code) {
    RaiseEngineError("Cannot read from file. Position = %d, Count = %d, PageCount = %d, FSize = %d",
                     {position, count, list, size_}, code);
  };
  if (position < 0 || count < 0) fail(first_code);
  const std::int32_t first = PageIndexOf(position);
  // Added in 64 bits, since position plus count may exceed 32.
  const std::int32_t last = PageIndexOf(static_cast<std::int64_t>(position) + count);
  if (first >= list) fail(first_code);
  if (last >= list) fail(last_code);
  if (check_size && static_cast<std::int64_t>(position) + count > size_) fail(size_code);
  std::vector<std::pair<std::int64_t, std::int32_t>> spans;
  const std::int32_t data_size = pm_.GetPageDataSize();
  for (std::int32_t k = first; k <= last; ++k) {
    std::int32_t from = k == first ? PositionInPage(position) : 0;
    std::int32_t to = k == last ? PositionInPage(static_cast<std::int64_t>(position) + count) : data_size;
    // A range that ends exactly at a page's edge has its end at offset 0 of the next page; that
    // empty stretch is dropped, as is a count of 0.
    if (to > from) spans.emplace_back(pm_.GetPageOffset(page_list_[k]) + PageHeaderSize + from, to - from);
  }
  return spans;
}

void TKRBInternalLockedDBFile::DirectReadBuffer(void* buffer, std::int32_t count, std::int32_t position) {
  CheckOpen("DirectReadBuffer");
  auto spans = Spans(position, count, 10647, 10648, 10649, true);
  auto* out = static_cast<std::uint8_t*>(buffer);
  {
    rtl::CriticalSectionGuard guard(pm_.HeaderLock());
    for (const auto& [offset, length] : spans) {
      pm_.DatabaseFile().ReadBuffer(out, 10650, offset, length);
      out += length;
    }
  }
  // Decrypted as one piece after all stretches are joined, outside the lock. DirectWriteBuffer
  // encrypts its range the same way, so the two must change together.
  if (pm_.IsEncrypted()) DecryptBuffer(pm_.CryptoInfo, buffer, count);
}

void TKRBInternalLockedDBFile::DirectWriteBuffer(const void* buffer, std::int32_t count, std::int32_t position) {
  CheckOpen("DirectWriteBuffer");
  auto spans = Spans(position, count, 10651, 10652, 10653, true);
  // Encryption works in place, so it is done on a copy and the caller's buffer stays as it was.
  std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(buffer),
                                 static_cast<const std::uint8_t*>(buffer) + count);
  if (pm_.IsEncrypted()) EncryptBuffer(pm_.CryptoInfo, copy.data(), count);
  const std::uint8_t* in = copy.data();
  rtl::CriticalSectionGuard guard(pm_.HeaderLock());
  for (const auto& [offset, length] : spans) {
    pm_.DatabaseFile().WriteBuffer(in, 10654, offset, length);
    in += length;
  }
}

// The file lock is byte 0 of the first page, which lies in the page header. Byte locks start
// behind that header, so the two cannot collide. file_locked_ records only an exclusive lock.
bool TKRBInternalLockedDBFile::LockFile(bool exclusive) {
  CheckOpen("LockFile");
  const bool ok = pm_.LockPageByte(first_page_, 0, exclusive);
  file_locked_ = exclusive && ok;
  return ok;
}

bool TKRBInternalLockedDBFile::UnlockFile(bool exclusive) {
  CheckOpen("UnlockFile");
  const bool ok = pm_.UnlockPageByte(first_page_, 0, exclusive);
  if (exclusive) file_locked_ = false;
  return ok;
}

bool TKRBInternalLockedDBFile::IsFileLocked() {
  CheckOpen("IsFileLocked");
  return pm_.IsPageByteLocked(first_page_, 0);
}

// Takes a shared file lock. It tries before looking at the clock, so even a timeout of 0 gets one
// attempt, and sleeps at least 1 ms between attempts. file_locked_ is left alone.
bool TKRBInternalLockedDBFile::WaitLockFile(std::uint32_t timeout_ms, std::uint32_t sleep_ms) {
  const std::uint32_t start = rtl::GetTickCount();
  for (;;) {
    if (pm_.LockPageByte(first_page_, 0, false)) return true;
    if (TickDifference(rtl::GetTickCount(), start) > timeout_ms) return false;
    rtl::Sleep(std::max<std::uint32_t>(sleep_ms, 1));
  }
}

bool TKRBInternalLockedDBFile::WaitUnlockFile(std::uint32_t timeout_ms, std::uint32_t sleep_ms) {
  const std::uint32_t start = rtl::GetTickCount();
  for (;;) {
    if (pm_.UnlockPageByte(first_page_, 0, false)) return true;
    if (TickDifference(rtl::GetTickCount(), start) > timeout_ms) return false;
    rtl::Sleep(std::max<std::uint32_t>(sleep_ms, 1));
  }
}

// Locks the byte of the database file where this position is stored, exclusively. The stored data
// is neither read nor changed.
bool TKRBInternalLockedDBFile::LockByte(std::int32_t position) {
  CheckOpen("LockByte");
  if (position < 0 || position >= size_ || PageIndexOf(position) >= static_cast<std::int32_t>(page_list_.size()))
    RaiseEngineError("Cannot access byte in the file. Position = %d, Count = %d, PageCount = %d, FSize = %d",
                     {position, 1, page_list_.size(), size_}, 10655);
  return pm_.LockPageByte(page_list_[PageIndexOf(position)], PageHeaderSize + PositionInPage(position), true);
}

// The position must map to the same byte as in LockByte, so both use the same page and offset
// calculation.
bool TKRBInternalLockedDBFile::UnlockByte(std::int32_t position) {
  CheckOpen("UnlockByte");
  if (position < 0 || PageIndexOf(position) >= static_cast<std::int32_t>(page_list_.size()))
    RaiseEngineError("Cannot access byte in the file. Position = %d, Count = %d, PageCount = %d, FSize = %d",
                     {position, 1, page_list_.size(), size_}, 10656);
  return pm_.UnlockPageByte(page_list_[PageIndexOf(position)], PageHeaderSize + PositionInPage(position), true);
}

bool TKRBInternalLockedDBFile::IsByteLocked(std::int32_t position) {
  CheckOpen("IsByteLocked");
  if (position < 0 || PageIndexOf(position) >= static_cast<std::int32_t>(page_list_.size()))
    RaiseEngineError("Cannot access byte in the file. Position = %d, Count = %d, PageCount = %d, FSize = %d",
                     {position, 1, page_list_.size(), size_}, 10657);
  return pm_.IsPageByteLocked(page_list_[PageIndexOf(position)], PageHeaderSize + PositionInPage(position));
}

// Asks about the file lock and a region together. When the region lies on one page, a single call
// to the database file covers both; otherwise the two are asked one after the other.
bool TKRBInternalLockedDBFile::IsFileOrRegionLocked(std::int32_t position, std::int32_t count) {
  CheckOpen("IsRegionLocked");
  if (count < 1) RaiseEngineError("Invalid item count - ItemCount = %d", {count}, 10729);
  // A region on one page of the file (as a table's locks are) is one stretch of the database
  // file; any other is asked for as before.
  const auto list = static_cast<std::int64_t>(page_list_.size());
  const std::int64_t end = static_cast<std::int64_t>(position) + count;
  const std::int32_t page = position >= 0 ? PageIndexOf(position) : -1;
  // The last byte is end - 1, so a region that just fills a page still counts as lying on it.
  // Negative positions and ends beyond the chain take the slower way, where Spans checks them.
  if (page < 0 || page != PageIndexOf(end - 1) || PageIndexOf(end) >= list)
    return IsFileLocked() || IsRegionLocked(position, count);
  const std::int64_t offset = pm_.GetPageOffset(page_list_[static_cast<std::size_t>(page)]) + PageHeaderSize +
                              PositionInPage(position);
  // The first region is the one byte LockFile uses, at the start of the first page.
  return pm_.DatabaseFile().IsEitherRegionLocked(1, pm_.GetPageOffset(first_page_), count, offset);
}

bool TKRBInternalLockedDBFile::IsRegionLocked(std::int32_t position, std::int32_t count) {
  CheckOpen("IsRegionLocked");
  if (count < 1) RaiseEngineError("Invalid item count - ItemCount = %d", {count}, 10729);
  // The size is not checked, so a region may reach past the file's size as long as it stays within
  // the chain's pages.
  for (const auto& [offset, length] : Spans(position, count, 10658, 10659, 10660, false)) {
    if (pm_.DatabaseFile().IsRegionLocked(length, offset)) return true;
  }
  return false;
}

}  // namespace krb
