// Test support: a small table for B-tree tests. Rows live in a map (the record manager's part),
// index pages in a memory page manager of a chosen page size; the table hands the index its
// field definitions, reads records back and gives it a scan cursor for builds.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/storage/btree_index.h"
#include "engine/storage/memory_page_manager.h"

namespace krb::test {

// The session of the tests' page commits.
inline constexpr std::int32_t S = 1;

struct ColumnSpec {
  std::string name;
  std::uint8_t advanced_type;
  std::int32_t size;
  bool descending = false;
  bool nocase = false;
};

// A row's values, one per field: nullopt is null; integers and texts as given.
using Value = std::optional<std::variant<std::int64_t, std::string>>;

// Pages in a map behind a 40-byte page header, as the disk storage lays them out: the B-tree
// must work the same on them as on memory pages, and never touch the header.
class HeaderedPageStore : public TKRBPageManager {
 public:
  static constexpr std::int32_t kHeaderBytes = 40;
  explicit HeaderedPageStore(std::int32_t page_size) { SetGeometry(page_size, kHeaderBytes); }
  void AllocatePage(TKRBPage& page) override {
    if (RefuseAllocations) throw std::runtime_error("no room for another page");
    InitNewPage(page);
    page.PageNo = next_++;
    store_[page.PageNo].assign(page.GetBuffer(), page.GetBuffer() + PageSize);
    ++PageCount;
  }
  void InitNewPage(TKRBPage& page) override {
    page.AllocBuffer();
    std::memcpy(page.GetBuffer(), "KRSP", 4);
  }
  void FreePage(std::int32_t page_no) override {
    store_.erase(page_no);
    --PageCount;
  }
  void ReadPage(TKRBPage& page) override {
    if (!page.GetBuffer() || !page.OwnsBuffer) page.AllocBuffer();
    const auto& bytes = store_.at(page.PageNo);
    std::memcpy(page.GetBuffer(), bytes.data(), bytes.size());
  }
  void WritePage(TKRBPage& page) override {
    // The page header must survive every page format change behind it.
    if (std::memcmp(page.GetBuffer(), "KRSP", 4) != 0) throw std::logic_error("page header overwritten");
    store_[page.PageNo].assign(page.GetBuffer(), page.GetBuffer() + PageSize);
  }
  // A full storage: a split, which needs new pages, fails on its way.
  bool RefuseAllocations = false;

 private:
  std::map<std::int32_t, std::vector<std::uint8_t>> store_;
  std::int32_t next_ = 0;
};

class TestTable : public TKRBIndexHost {
 public:
  // header_size 0: a memory page manager; 40: pages with the disk page header.
  TestTable(std::int32_t page_size, const std::vector<ColumnSpec>& columns, std::int32_t header_size = 0)
      : store_(header_size > 0 ? std::unique_ptr<TKRBPageManager>(std::make_unique<HeaderedPageStore>(page_size))
                               : std::unique_ptr<TKRBPageManager>(std::make_unique<TKRBMemoryPageManager>(page_size))),
        pages_(*store_) {
    for (const ColumnSpec& c : columns) {
      TKRBFieldDef* f = fields_.AddFieldDef();
      f->SetName(c.name);
      f->SetDataType(c.advanced_type, c.size);
    }
    fields_.CalcOffsets();
    index_def_.SetName("IDX");
    index_def_.ObjectID = 1;
    index_def_.SetColumnCount(static_cast<std::int32_t>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TKRBIndexColumn& ic = index_def_.GetColumn(static_cast<std::int32_t>(i));
      ic.Name = columns[i].name;
      ic.Descending = columns[i].descending;
      ic.CaseInsensitive = columns[i].nocase;
    }
  }

  TKRBPageManager& GetPageManager() override { return pages_; }
  const TKRBFieldDefs* GetFieldDefs() const override { return &fields_; }
  bool HoldsLeaves() const override { return holds_leaves_; }
  void ReadRecord(std::int32_t, const TKRBRecordID& id, std::uint8_t* buffer) override {
    const auto& row = rows_.at(id.PageNo);
    std::memcpy(buffer, row.data(), row.size());
  }

  class Cursor : public TKRBTableScanCursor {
   public:
    explicit Cursor(TestTable& t) : table_(t), buffer_(static_cast<std::size_t>(t.RecordSize()), 0), old_(buffer_) {}
    std::int32_t GetSessionID() const override { return session; }
    const std::uint8_t* GetRecordBuffer() const override { return buffer_.data(); }
    const std::uint8_t* GetOldRecordBuffer() const override { return old_.data(); }
    TKRBRecordID GetRecordID() const override { return id; }
    std::uint8_t GetRecord(std::uint8_t mode) override {
      auto it = started_ ? table_.rows_.upper_bound(id.PageNo) : table_.rows_.begin();
      started_ = true;
      if (mode != grmNext) return grrNotFound;
      if (it == table_.rows_.end()) return grrEOF;
      id = TKRBRecordID{it->first, 0};
      buffer_ = it->second;
      return grrRead;
    }
    std::vector<std::uint8_t>& Buffer() { return buffer_; }
    std::vector<std::uint8_t>& Old() { return old_; }

    std::int32_t session = 1;
    TKRBRecordID id;

   private:
    TestTable& table_;
    std::vector<std::uint8_t> buffer_, old_;
    bool started_ = false;
  };

  std::unique_ptr<TKRBTableScanCursor> AttachScanCursor(const TKRBIndexCursor& building) override {
    auto c = std::make_unique<Cursor>(*this);
    c->session = building.GetSessionID();
    return c;
  }

  std::int32_t RecordSize() const { return fields_.RecordBufferSize(); }

  std::vector<std::uint8_t> MakeRecord(const std::vector<Value>& values) const {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(RecordSize()), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const TKRBFieldDef* f = fields_.GetFieldDef(static_cast<std::int32_t>(i));
      if (!values[i]) {
        SetBufferBit(true, static_cast<std::int64_t>(i), r.data());
        continue;
      }
      std::uint8_t* at = r.data() + f->BufferOffset;
      if (const auto* n = std::get_if<std::int64_t>(&*values[i])) {
        if (f->BaseType == bftInt64) {
          std::memcpy(at, n, 8);
        } else if (f->BaseType == bftSmallInt) {
          std::int16_t v = static_cast<std::int16_t>(*n);
          std::memcpy(at, &v, 2);
        } else {
          std::int32_t v = static_cast<std::int32_t>(*n);
          std::memcpy(at, &v, 4);
        }
      } else {
        const std::string& s = std::get<std::string>(*values[i]);
        std::memcpy(at, s.data(), std::min<std::size_t>(s.size(), static_cast<std::size_t>(f->DataSize - 1)));
      }
    }
    return r;
  }

  // Stores a row under a new record number and returns its ID.
  TKRBRecordID AddRow(const std::vector<std::uint8_t>& record) {
    rows_[++last_row_] = record;
    return TKRBRecordID{last_row_, 0};
  }

  std::unique_ptr<TKRBPageManager> store_;
  TKRBPageManager& pages_;
  TKRBFieldDefs fields_;
  TKRBIndexDef index_def_;
  std::map<std::int32_t, std::vector<std::uint8_t>> rows_;
  std::int32_t last_row_ = 0;
  bool holds_leaves_ = false;  // as within a table's leaf hold (TKRBLeafHold)
};

}  // namespace krb::test
