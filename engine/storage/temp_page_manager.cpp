#include "engine/storage/temp_page_manager.h"

#include <algorithm>
#include <limits>

#include "engine/base/krb_exception.h"
#include "engine/foundation/stream_utils.h"

namespace krb {

TKRBTemporaryPageManager::TKRBTemporaryPageManager(std::int32_t page_size, std::int64_t memory_limit) {
  SetGeometry(page_size, 0);
  std::int64_t limit = memory_limit >= 0 ? memory_limit : TempPageMemoryLimit.load();
  memory_limit_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(limit, 0, std::numeric_limits<std::int32_t>::max()));
  memory_pages_ = std::make_unique<TKRBMemoryPageManager>(page_size);
  WantsExistingPages = false;
}

TKRBTemporaryPageManager::~TKRBTemporaryPageManager() = default;

void TKRBTemporaryPageManager::Destroy() {
  if (PageCount > 0) RaiseEngineError("Index pages are not released", 20036);
  TKRBPageManager::Destroy();
}

bool TKRBTemporaryPageManager::IsUsed(std::int32_t page_no) const {
  return page_no >= 0 && page_no < used_pages_.BitCount() && used_pages_.GetBit(page_no);
}

TKRBStream& TKRBTemporaryPageManager::Stream() {
  if (!stream_) stream_ = std::make_unique<TKRBTemporaryStream>();
  return *stream_;
}

void TKRBTemporaryPageManager::InitNewPage(TKRBPage& page) {
  // A number freed and taken again in the same session never passes AllocatePage: it needs
  // a buffer here (its slot in the memory region, a cleared own buffer in the stream region).
  if (page.PageNo < memory_limit_) {
    memory_pages_->InitNewPage(page);
  } else if (!page.GetBuffer() || !page.OwnsBuffer) {
    page.AllocBuffer();
  }
}

void TKRBTemporaryPageManager::AllocatePage(TKRBPage& page) {
  if (slot_count_ < memory_limit_) {
    memory_pages_->AllocatePage(page);
    std::int32_t n = page.PageNo;
    if (n >= slot_count_) {
      slot_count_ = n + 1;
      used_pages_.SetSize(slot_count_);
    }
    used_pages_.SetBit(n, true);
    ++PageCount;
    return;
  }
  std::int32_t n = slot_count_;
  TKRBStream& stream = Stream();
  if (!page.GetBuffer() || !page.OwnsBuffer) page.AllocBuffer();
  page.PageNo = n;
  // Writing the fresh page at once sizes the stream and keeps every page stored before it.
  SetStreamPosition(stream, 11201, StreamOffset(n));
  WriteStreamBuffer(page.GetBuffer(), PageSize, stream, 11201);
  ++slot_count_;
  used_pages_.SetSize(slot_count_);
  ++PageCount;
  used_pages_.SetBit(n, true);
}

void TKRBTemporaryPageManager::FreePage(std::int32_t page_no) {
  --PageCount;
  if (page_no >= 0 && page_no < used_pages_.BitCount()) used_pages_.SetBit(page_no, false);
  if (page_no < memory_limit_) memory_pages_->FreePage(page_no);
}

void TKRBTemporaryPageManager::ReadPage(TKRBPage& page) {
  if (!IsUsed(page.PageNo)) RaiseEngineError("Not released page is allocated", 10396);
  if (page.PageNo < memory_limit_) {
    memory_pages_->ReadPage(page);
    return;
  }
  if (!page.GetBuffer() || !page.OwnsBuffer) page.AllocBuffer();
  TKRBStream& stream = Stream();
  SetStreamPosition(stream, 10396, StreamOffset(page.PageNo));
  ReadStreamBuffer(page.GetBuffer(), PageSize, stream, 10396);
}

void TKRBTemporaryPageManager::WritePage(TKRBPage& page) {
  if (!IsUsed(page.PageNo)) RaiseEngineError("Not released page is allocated", 10397);
  if (page.PageNo < memory_limit_) {
    memory_pages_->WritePage(page);
    return;
  }
  TKRBStream& stream = Stream();
  SetStreamPosition(stream, 10397, StreamOffset(page.PageNo));
  WriteStreamBuffer(page.GetBuffer(), PageSize, stream, 10397);
}

void TKRBTemporaryPageManager::SaveToStream(TKRBStream& stream) {
  memory_pages_->SaveToStream(stream);
  used_pages_.SaveToStream(stream);
  WriteStreamValue<std::int32_t>(stream, slot_count_, 11196);
  WriteStreamValue<std::int32_t>(stream, memory_limit_, 11197);
  WriteStreamValue<std::uint16_t>(stream, static_cast<std::uint16_t>(PageSize), 11198);
  WriteStreamValue<std::uint16_t>(stream, static_cast<std::uint16_t>(HeaderSize), 11199);
  WriteStreamValue<std::int32_t>(stream, PageCount, 11200);
  std::int64_t size = stream_ ? stream_->Size() : 0;
  WriteStreamValue<std::int64_t>(stream, size, 11201);
  if (size > 0) stream_->SaveToStream(stream);
}

void TKRBTemporaryPageManager::LoadFromStream(TKRBStream& stream) {
  auto memory_pages = std::make_unique<TKRBMemoryPageManager>(PageSize);
  memory_pages->LoadFromStream(stream);
  TKRBBitsArray used;
  used.LoadFromStream(stream);
  std::int32_t slot_count = ReadStreamValue<std::int32_t>(stream, 11202);
  std::int32_t memory_limit = ReadStreamValue<std::int32_t>(stream, 11203);
  std::int32_t page_size = ReadStreamValue<std::uint16_t>(stream, 11204);
  std::int32_t header_size = ReadStreamValue<std::uint16_t>(stream, 11205);
  std::int32_t page_count = ReadStreamValue<std::int32_t>(stream, 11206);
  std::int64_t size = ReadStreamValue<std::int64_t>(stream, 11207);
  if (slot_count < 0 || memory_limit < 0 || page_size != memory_pages->GetPageSize() ||
      header_size >= page_size || page_count < 0 || used.BitCount() != slot_count ||
      used.OneCount() != page_count || size < 0 ||
      size > std::max<std::int64_t>(0, static_cast<std::int64_t>(slot_count - memory_limit)) * page_size)
    RaiseEngineError("Invalid page manager data in stream", 11207);
  std::unique_ptr<TKRBTemporaryStream> pages;
  if (size > 0) {
    CheckStreamRemaining(stream, size, 11207);
    pages = std::make_unique<TKRBTemporaryStream>();
    std::int64_t from = stream.Position();
    pages->CopyFromStream(stream, size, from);
    SetStreamPosition(stream, 11207, from + size);
  }
  memory_pages_ = std::move(memory_pages);
  used_pages_.SetSize(0);
  used_pages_.SetSize(slot_count);
  for (std::int32_t i = 0; i < slot_count; ++i)
    if (used.GetBit(i)) used_pages_.SetBit(i, true);
  slot_count_ = slot_count;
  memory_limit_ = memory_limit;
  SetGeometry(page_size, header_size);
  PageCount = page_count;
  if (pages) stream_ = std::move(pages);
  else if (stream_) stream_->SetSize(0);
}

}  // namespace krb
