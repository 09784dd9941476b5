#include "engine/disk/free_space_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/engine_crypt.h"
#include "engine/base/coding.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/base/krb_exception.h"

namespace krb {


namespace {

constexpr std::uint16_t kTypeOf[3] = {PageTypeIDPFS, PageTypeIDGAM, PageTypeIDSGAM};

void RaiseBit(std::int64_t bit, std::int32_t data_size, int code) {
  RaiseEngineError("Error - invalid BitNo = %d, PageDataSize = %d", {bit, data_size}, code);
}

}  // namespace

TKRBDatabaseFreeSpaceManager::TKRBDatabaseFreeSpaceManager(TKRBDiskPageManager& manager,
                                                           const TKRBRetryParams& retry_params)
    : manager_(manager), retry_params_(retry_params) {}

void TKRBDatabaseFreeSpaceManager::Geometry() {
  extent_ = manager_.ExtentPageCount();
  data_size_ = manager_.GetPageDataSize();
  map_bits_ = 8 * data_size_;
  interval_pages_ = static_cast<std::int64_t>(extent_) * map_bits_;
  page_count_ = manager_.HeaderPageCount();
  if (extent_ < MinExtentPageCount) RaiseEngineError("Error - Too small ExtentPageCount: < 4", 50028);
}

void TKRBDatabaseFreeSpaceManager::ZeroBuffers() {
  for (auto* b : {&pfs_, &gam_, &sgam_}) b->assign(static_cast<std::size_t>(data_size_), 0);
  ForgetBuffers();
}

void TKRBDatabaseFreeSpaceManager::SizeBuffers() {
  for (auto* b : {&pfs_, &gam_, &sgam_}) b->resize(static_cast<std::size_t>(data_size_));
  ForgetBuffers();
}

void TKRBDatabaseFreeSpaceManager::ForgetBuffers() { in_buffer_ = {-1, -1, -1}; }

std::vector<std::uint8_t>& TKRBDatabaseFreeSpaceManager::Buffer(Kind kind) {
  return kind == kPFS ? pfs_ : kind == kGAM ? gam_ : sgam_;
}

bool TKRBDatabaseFreeSpaceManager::Bit(Kind kind, std::int64_t n) const {
  const auto& b = kind == kPFS ? pfs_ : kind == kGAM ? gam_ : sgam_;
  return (b[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1;
}

void TKRBDatabaseFreeSpaceManager::SetBit(Kind kind, std::int64_t n, bool value, int native_code) {
  if (n < 0 || n >= map_bits_) RaiseBit(n, data_size_, native_code);
  auto& byte = Buffer(kind)[static_cast<std::size_t>(n / 8)];
  in_buffer_[kind] = -1;
  const auto mask = static_cast<std::uint8_t>(1u << (n % 8));
  byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

TKRBDatabaseFreeSpaceManager::HeldMap* TKRBDatabaseFreeSpaceManager::FindHeld(std::int32_t page_no) {
  for (HeldMap& m : held_)
    if (m.PageNo == page_no) return &m;
  return nullptr;
}

void TKRBDatabaseFreeSpaceManager::ReadMapPage(std::int32_t page_no, Kind kind) {
  const bool enc = manager_.IsEncrypted();
  if (kind < kPFS || kind > kSGAM) RaiseEngineError("Error - unknown FSM page type = %d", {static_cast<int>(kind)}, enc ? 10729 : 50013);
  const int type_code = enc ? 10726 + kind : 50015 + kind;
  // A map page outside the file means the maps or the header are damaged.
  if (page_no < 0 || page_no >= page_count_)
    RaiseEngineError("Error - invalid FSM page, pageNo = %d, page type = %d", {page_no, static_cast<int>(kind)}, type_code);
  auto& buffer = Buffer(kind);
  if (holding_ && in_buffer_[kind] == page_no) return;
  buffer.resize(static_cast<std::size_t>(data_size_));
  if (holding_) {
    if (const HeldMap* held = FindHeld(page_no)) {
      if (held->MapKind != kind)
        RaiseEngineError("Error - invalid FSM page, pageNo = %d, page type = %d", {page_no, static_cast<int>(kind)}, type_code);
      std::memcpy(buffer.data(), held->Data.data(), buffer.size());
      in_buffer_[kind] = page_no;
      return;
    }
  }
  // Header and data in one read. Map pages of an enciphered file are enciphered twice: the
  // page-part reader deciphers once, the whole page is deciphered again here.
  page_.resize(static_cast<std::size_t>(manager_.GetPageSize()));
  manager_.ReadPagePart(page_.data(), page_no, manager_.GetPageSize(), -PageHeaderSize);
  if (enc) DecryptBuffer(manager_.CryptoInfo, page_.data(), manager_.GetPageSize());
  if (StoredPageType(page_.data()) != kTypeOf[kind])
    RaiseEngineError("Error - invalid FSM page, pageNo = %d, page type = %d", {page_no, static_cast<int>(kind)}, type_code);
  std::memcpy(buffer.data(), page_.data() + PageHeaderSize, buffer.size());
  // The map pages are always in use: a page map that frees its own page or, at the start of an
  // interval, the extent maps' pages (an extent map its first extent, which holds them) is
  // damaged. Were it believed, the next allocation would hand out pages in use and a trim cut
  // the file behind them.
  const bool interval_start = page_no % interval_pages_ == 0;
  const bool sound = kind == kPFS    ? Bit(kPFS, 0) && (!interval_start || (Bit(kPFS, 1) && Bit(kPFS, 2)))
                     : kind == kGAM ? Bit(kGAM, 0)
                                    : true;
  if (!sound)
    RaiseEngineError("Error - damaged FSM page, pageNo = %d, page type = %d", {page_no, static_cast<int>(kind)},
                     type_code);
  if (holding_) {
    held_.push_back({page_no, kind, false, buffer});
    in_buffer_[kind] = page_no;
  }
}

void TKRBDatabaseFreeSpaceManager::WriteMapPage(std::int32_t page_no, Kind kind) {
  if (kind < kPFS || kind > kSGAM) RaiseEngineError("Error - unknown FSM page type = %d", {static_cast<int>(kind)}, 50014);
  auto& buffer = Buffer(kind);
  if (buffer.size() != static_cast<std::size_t>(data_size_))
    RaiseEngineError("Error - nil pointer occurred", 50010 + kind);
  if (!holding_) {
    WriteMapBytes(page_no, kind, buffer);
    return;
  }
  HeldMap* held = FindHeld(page_no);
  if (!held) {
    held_.push_back({page_no, kind, true, buffer});
  } else {
    held->MapKind = kind;
    held->Dirty = true;
    held->Data = buffer;
  }
  in_buffer_[kind] = page_no;
}

void TKRBDatabaseFreeSpaceManager::WriteMapBytes(std::int32_t page_no, Kind kind, const std::vector<std::uint8_t>& data) {
  // Header and data in one write. Map pages of an enciphered file are enciphered twice: here
  // as a whole page, and once more by the page-part writer. Stored files rely on it.
  page_.resize(static_cast<std::size_t>(manager_.GetPageSize()));
  BuildPageHeader(page_.data(), kTypeOf[kind], -1, OwnerFreeSpaceMap);
  std::memcpy(page_.data() + PageHeaderSize, data.data(), data.size());
  if (manager_.IsEncrypted()) EncryptBuffer(manager_.CryptoInfo, page_.data(), manager_.GetPageSize());
  manager_.WritePagePart(page_.data(), page_no, manager_.GetPageSize(), -PageHeaderSize);
}

TKRBDatabaseFreeSpaceManager::HoldMaps::HoldMaps(TKRBDatabaseFreeSpaceManager& owner) : owner_(owner) {
  owner_.held_.clear();
  owner_.holding_ = true;
  owner_.ForgetBuffers();
}

TKRBDatabaseFreeSpaceManager::HoldMaps::~HoldMaps() {
  owner_.holding_ = false;
  owner_.held_.clear();
  owner_.ForgetBuffers();
}

void TKRBDatabaseFreeSpaceManager::HoldMaps::WriteChanged(std::initializer_list<Kind> order) {
  for (const Kind kind : order)
    for (const HeldMap& m : owner_.held_)
      if (m.Dirty && m.MapKind == kind) owner_.WriteMapBytes(m.PageNo, kind, m.Data);
  owner_.held_.clear();
  owner_.holding_ = false;
  owner_.ForgetBuffers();
}

void TKRBDatabaseFreeSpaceManager::InitNewFile() {
  rtl::CriticalSectionGuard guard(manager_.HeaderLock());
  Geometry();
  if (map_bits_ % extent_ != 0)
    RaiseEngineError("Error - ExtentPageCount = %d does not divide the pages of a map page = %d",
                     {extent_, map_bits_}, 50029);
  ZeroBuffers();
  SetBit(kPFS, 0, true, 50021);
  SetBit(kPFS, 1, true, 50021);
  SetBit(kPFS, 2, true, 50021);
  SetBit(kGAM, 0, true, 50018);
  manager_.AddPages(3);
  page_count_ = manager_.HeaderPageCount();
  WriteMapPage(1, kGAM);
  WriteMapPage(2, kSGAM);
  WriteMapPage(0, kPFS);
  manager_.WriteHeader(true);  // the page count, once the maps are written
  ZeroBuffers();
}

void TKRBDatabaseFreeSpaceManager::WriteHeaderWithNextCounter() {
  const std::uint32_t counter = manager_.ChangeCounter();
  const std::uint32_t next = (counter & 0xFFFF00FFu) | ((((counter >> 8) + 1) & 0xFF) << 8);
  StoreLE32(manager_.header_.data() + HdrChangeCounter, next);
  manager_.WriteHeader(true);
}

std::int32_t TKRBDatabaseFreeSpaceManager::AllocatePage() {
  std::vector<std::int32_t> pages;
  AllocatePages(1, pages);
  return pages.front();
}

void TKRBDatabaseFreeSpaceManager::AllocatePages(std::int32_t count, std::vector<std::int32_t>& pages) {
  TKRBFreeSpaceScope scope(manager_, 11706, 11707);
  manager_.ReadHeader(true);
  Geometry();
  // Every map the run looks at is read (a new one zeroed) first: zeroing all three for each
  // allocation was wasted work.
  SizeBuffers();
  run_rest_ = count - 1;
  const std::int64_t n = page_count_;
  {
    // The maps are read once and written once for the whole run, before the header.
    HoldMaps hold(*this);
    while (static_cast<std::int32_t>(pages.size()) < count) {
      const std::int32_t page_no = AllocateOne(pages.empty());
      if (page_no < 0) break;
      // A freed page no longer carries a page header (FreePages): a page inside the file that
      // the maps give as free and that carries one is in use (the maps are damaged) or was freed
      // by an older version. It stays marked used, never handed out to be overwritten, and
      // the search goes on; every round marks one more page, so it ends.
      if (page_no < n && manager_.PageInUse(page_no)) continue;
      pages.push_back(page_no);
    }
    hold.WriteChanged({kGAM, kSGAM, kPFS});
  }
  // A growth (extension and map pages) is on disk before the header counts it.
  if (page_count_ != n) manager_.Flush();
  WriteHeaderWithNextCounter();
}

std::int32_t TKRBDatabaseFreeSpaceManager::AllocateOne(bool may_grow) {
  // Within the run the buffers hold the maps as the run left them (ReadMapPage knows which).
  Geometry();
  const std::int64_t n = page_count_;
  if (n < 3) RaiseEngineError("Error - invalid FSM page, pageNo = %d, page type = %d", {0, 0}, 50015);
  pfs_interval_count_ = static_cast<std::int32_t>((n - 1) / map_bits_ + 1);
  gam_interval_count_ = static_cast<std::int32_t>((n - 1) / interval_pages_ + 1);
  const std::int64_t I = interval_pages_, B = map_bits_, E = extent_;
  std::int32_t result = -1;
  for (std::int32_t g = 0; g < gam_interval_count_ && result < 0; ++g) {
    const bool last = g == gam_interval_count_ - 1;
    // The extent map is read only where a growth or a first page in an extent changes it.
    ReadMapPage(static_cast<std::int32_t>(g * I + 2), kSGAM);
    const auto read_gam = [&] { ReadMapPage(static_cast<std::int32_t>(g * I + 1), kGAM); };
    const std::int64_t L = n - (gam_interval_count_ - 1) * I;
    if (L == I) {
      if (!may_grow) return -1;
      read_gam();
      result = GrowFile(g, -1, true, false);
      break;
    }
    const std::int64_t X = last ? L / E : B - 1;
    std::int64_t x = 0, P = 0, used = 0, F = -1;
    bool found = false;
    for (;;) {
      // Full extents are passed a byte of the map at a time.
      const std::int64_t stop = std::min(X + 1, B);
      while (x < stop) {
        if (x % 8 == 0 && sgam_[static_cast<std::size_t>(x / 8)] == 0xFF) {
          x = std::min(x + 8, stop);
        } else if (Bit(kSGAM, x)) {
          ++x;
        } else {
          break;
        }
      }
      found = x <= X;
      if (found && x >= B) RaiseBit(x, data_size_, 50023);
      if (!found || pfs_interval_count_ * B == n) break;
      const std::int64_t S = g * I + x * E;
      P = (S / B) * B;
      if (P >= n) RaiseBit(x, data_size_, 50024);
      ReadMapPage(static_cast<std::int32_t>(P), kPFS);
      const std::int64_t j0 = S - P;
      if (j0 < 0 || j0 >= B) RaiseBit(j0, data_size_, 50024);
      if (j0 + E - 1 >= B) RaiseBit(j0 + E - 1, data_size_, 50025);
      used = 0;
      F = -1;
      for (std::int64_t j = j0; j < j0 + E; ++j) {
        if (Bit(kPFS, j)) ++used;
        else if (F < 0) F = P + j;
      }
      if (F >= 0) break;
      // The extent map says the extent has room, its page map says every page is taken. The map
      // pages are written in place one after the other, so a power loss can keep one and lose
      // the other; the page map is the one that counts. The extent is marked full and the
      // search goes on.
      SetBit(kSGAM, x, true, 50027);
      WriteMapPage(static_cast<std::int32_t>(g * I + 2), kSGAM);
      ++x;
    }
    if (pfs_interval_count_ * B == n) {
      if (!may_grow) return -1;
      const std::int32_t lg = gam_interval_count_ - 1;
      ReadMapPage(static_cast<std::int32_t>(lg * I + 2), kSGAM);
      ReadMapPage(static_cast<std::int32_t>(lg * I + 1), kGAM);
      result = GrowFile(lg, -1, true, false);
      break;
    }
    if (!found) {
      if (last) {
        if (!may_grow) return -1;
        read_gam();
        result = GrowFile(g, -1, false, false);
      }
      continue;
    }
    if (F < 0 || F >= n) {
      if (!last) RaiseBit(F, data_size_, 50026);
      if (!may_grow) return -1;
      const std::int64_t P2 = (n / B) * B;
      ReadMapPage(static_cast<std::int32_t>(P2), kPFS);
      read_gam();
      result = GrowFile(g, static_cast<std::int32_t>(P2), false, true);
      break;
    }
    // Only the maps whose bits change are written; the others hold these bytes already.
    SetBit(kPFS, F - P, true, 50026);
    if (used == 0) {
      read_gam();
      SetBit(kGAM, x, true, 50027);
      WriteMapPage(static_cast<std::int32_t>(g * I + 1), kGAM);
    }
    if (used >= E - 1) {
      SetBit(kSGAM, x, true, 50027);
      WriteMapPage(static_cast<std::int32_t>(g * I + 2), kSGAM);
    }
    WriteMapPage(static_cast<std::int32_t>(P), kPFS);
    result = static_cast<std::int32_t>(F);
  }
  if (result < 0) RaiseBit(-1, data_size_, 50026);
  return result;
}

std::int32_t TKRBDatabaseFreeSpaceManager::GrowthStep(std::int64_t page_count) {
  if (page_count < kGrowAheadFrom) return 0;
  return static_cast<std::int32_t>(std::min(page_count / kGrowthDivisor, kMaxGrowthStep));
}

std::int32_t TKRBDatabaseFreeSpaceManager::GrowFile(std::int32_t g, std::int32_t pfs_page, bool new_pfs_interval,
                                                   bool pfs_loaded) {
  const std::int64_t I = interval_pages_, B = map_bits_, E = extent_;
  const std::int64_t n = page_count_;
  if (!new_pfs_interval) new_pfs_interval = pfs_interval_count_ * B <= n;
  const bool gam_full = gam_interval_count_ * I <= n;
  if (n + 4 > INT32_MAX) RaiseEngineError("Invalid PageNo = %d", {n}, 10707);
  const std::int64_t S = n;
  std::int64_t result, T, P, added;
  if (new_pfs_interval && gam_full) {
    ZeroBuffers();
    for (int b = 0; b < 4; ++b) SetBit(kPFS, b, true, 50021);
    SetBit(kGAM, 0, true, 50018);
    if (E == 4) SetBit(kSGAM, 0, true, 50019);
    ++gam_interval_count_;
    ++pfs_interval_count_;
    T = P = S;
    added = 4;
    result = S + 3;
  } else if (new_pfs_interval) {
    T = (gam_interval_count_ - 1) * I;
    std::fill(pfs_.begin(), pfs_.end(), 0);
    in_buffer_[kPFS] = -1;
    SetBit(kPFS, 0, true, 50021);
    SetBit(kPFS, 1, true, 50021);
    SetBit(kGAM, (S - T) / E, true, 50018);
    ++pfs_interval_count_;
    const std::int64_t f = (S - g * I + 2) / E;
    if (f > 0) SetBit(kSGAM, f - 1, true, 50019);
    P = S;
    added = 2;
    result = S + 1;
  } else {
    T = (gam_interval_count_ - 1) * I;
    SetBit(kGAM, (S - T) / E, true, 50020);
    P = pfs_page;
    if (!pfs_loaded) {
      P = (S / B) * B;
      ReadMapPage(static_cast<std::int32_t>(P), kPFS);
    }
    SetBit(kPFS, S - P, true, 50021);
    const std::int64_t f = (S - g * I + 1) / E;
    if (f > 0) SetBit(kSGAM, f - 1, true, 50022);
    added = 1;
    result = S;
  }
  // Pages grown ahead: free in the maps, within the PFS interval of the page handed out, and
  // never up to its last page, so that a new interval still starts only when the file is full
  // (as it does when growing page by page). A crashed growth may have left stale bits beyond
  // the old count; these pages' bits are set as free explicitly.
  const std::int64_t first_free = S + added;
  const std::int64_t wanted = std::max<std::int64_t>(GrowthStep(n), run_rest_);
  const std::int64_t ahead = std::max<std::int64_t>(
      0, std::min<std::int64_t>({wanted, P + B - 1 - first_free, INT32_MAX - first_free}));
  if (ahead > 0) {
    for (std::int64_t q = first_free; q < first_free + ahead; ++q) SetBit(kPFS, q - P, false, 50021);
    for (std::int64_t x = (first_free - T) / E; x <= (first_free + ahead - 1 - T) / E; ++x) {
      SetBit(kSGAM, x, false, 50022);
      if (T + x * E >= first_free) SetBit(kGAM, x, false, 50020);
    }
  }
  manager_.AddPages(static_cast<std::int32_t>(added + ahead));
  page_count_ = manager_.HeaderPageCount();
  WriteMapPage(static_cast<std::int32_t>(T + 1), kGAM);
  WriteMapPage(static_cast<std::int32_t>(T + 2), kSGAM);
  WriteMapPage(static_cast<std::int32_t>(P), kPFS);
  return static_cast<std::int32_t>(result);
}

void TKRBDatabaseFreeSpaceManager::FreePage(std::int32_t page_no) { FreePages({page_no}); }

void TKRBDatabaseFreeSpaceManager::FreePages(const std::vector<std::int32_t>& pages, std::size_t in_use) {
  TKRBFreeSpaceScope scope(manager_, 11708, 11709);
  manager_.ReadHeader(true);
  Geometry();
  ZeroBuffers();
  {
    // The maps are read once and written once for all the pages; a page that cannot be freed
    // leaves the maps as they were.
    HoldMaps hold(*this);
    for (const std::int32_t page_no : pages) FreeOne(page_no);
    // Every page was found freeable: no map page and none free already. The pages are no longer
    // their owners' (the commit that freed them is complete, or the transaction that took them
    // rolled back) and are still marked used, so no other process writes them meanwhile.
    for (std::size_t k = 0; k < std::min(in_use, pages.size()); ++k) manager_.WipeHeader(pages[k]);
    hold.WriteChanged({kPFS, kGAM, kSGAM});
  }
  TrimFile();
  WriteHeaderWithNextCounter();
  std::fill(pfs_.begin(), pfs_.end(), 0);
}

void TKRBDatabaseFreeSpaceManager::FreeOne(std::int32_t page_no) {
  const std::int64_t I = interval_pages_, B = map_bits_, E = extent_;
  const std::int64_t n = page_count_;
  if (page_no < 0 || page_no >= n)
    RaiseEngineError("Error - cannot free page beyond the page count, pageNo = %d, PageCount = %d", {page_no, n},
                     50003);
  const std::int64_t P = (page_no / B) * B;
  if (page_no == P) RaiseEngineError("Error - cannot free PFS page, pageNo = %d", {page_no}, 50001);
  const std::int64_t g = page_no / I;
  if (page_no == g * I + 1 || page_no == g * I + 2)
    RaiseEngineError("Error - cannot free free-space map page, pageNo = %d", {page_no}, 50004);
  ReadMapPage(static_cast<std::int32_t>(P), kPFS);
  if (!Bit(kPFS, page_no - P)) RaiseEngineError("Error - page is already free, pageNo = %d", {page_no}, 50002);
  SetBit(kPFS, page_no - P, false, 50005);
  WriteMapPage(static_cast<std::int32_t>(P), kPFS);
  const std::int64_t x = page_no / E;
  const std::int64_t j0 = x * E - P;
  if (j0 < 0 || j0 >= B) RaiseBit(j0, data_size_, 50006);
  if (j0 + E - 1 >= B) RaiseBit(j0 + E - 1, data_size_, 50007);
  std::int64_t used = 0;
  for (std::int64_t j = j0; j < j0 + E; ++j) used += Bit(kPFS, j) ? 1 : 0;
  const std::int64_t e = x - g * B;
  if (used == 0) {
    ReadMapPage(static_cast<std::int32_t>(g * I + 1), kGAM);
    SetBit(kGAM, e, false, 50008);
    WriteMapPage(static_cast<std::int32_t>(g * I + 1), kGAM);
  }
  ReadMapPage(static_cast<std::int32_t>(g * I + 2), kSGAM);
  SetBit(kSGAM, e, false, 50009);
  WriteMapPage(static_cast<std::int32_t>(g * I + 2), kSGAM);
}

void TKRBDatabaseFreeSpaceManager::TrimFile() {
  const std::int64_t B = map_bits_;
  const std::int64_t last = page_count_ - 1;
  const std::int64_t P = (last / B) * B;
  std::int64_t j = last - P;
  if (j <= 0) return;
  if (P >= page_count_) RaiseBit(P, data_size_, 50032);
  ReadMapPage(static_cast<std::int32_t>(P), kPFS);
  if (j >= B) RaiseBit(j, data_size_, 50033);
  while (j > 0 && !Bit(kPFS, j)) --j;
  std::int64_t keep = P + j;
  // Free pages at the end that a growth would add again at once stay, as pages grown ahead:
  // otherwise freeing any page would cut them off (a sync) and the next allocation grow again
  // (another one).
  if (last - keep <= GrowthStep(keep + 1)) return;
  // A freed page no longer carries a page header (FreePages): one that does is in use whatever
  // a damaged map says, and the file is never cut behind it. (Pages an older version freed
  // carry theirs too: the file's end is then only cut less far.)
  for (std::int64_t q = last; q > keep; --q) {
    if (manager_.PageInUse(static_cast<std::int32_t>(q))) {
      keep = q;
      break;
    }
  }
  if (keep < last) {
    manager_.SetPageCount(static_cast<std::int32_t>(keep));
    page_count_ = manager_.HeaderPageCount();
  }
}

std::int32_t TKRBDatabaseFreeSpaceManager::GetFreePageCount() {
  TKRBFreeSpaceScope scope(manager_, 11710, 11711);
  manager_.ReadHeader(true);
  Geometry();
  ZeroBuffers();
  const std::int64_t B = map_bits_, n = page_count_;
  std::int32_t free_pages = 0;
  for (std::int64_t k = 0; n > 0 && k <= (n - 1) / B; ++k) {
    ReadMapPage(static_cast<std::int32_t>(k * B), kPFS);
    const std::int64_t last = std::min(B - 1, n - k * B - 1);
    for (std::int64_t j = 0; j <= last; ++j)
      if (!Bit(kPFS, j)) ++free_pages;
  }
  return free_pages;
}

}  // namespace krb
