// The database object of a database file for the fuzz targets that open one, listed while it
// lives, as the engine's connection makes it; and the settings of their sessions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/disk/disk_database.h"
#include "engine/storage/local_session.h"

namespace kwfuzz {

class Database {
 public:
  explicit Database(const std::string& file, std::int32_t page_size = 1024)
      : file_(file), page_size_(page_size), db_(std::make_unique<krb::TKRBDiskDatabaseData>()) {
    db_->DatabaseName = "FUZZ";
    db_->DatabaseFileName = std::u16string(file.begin(), file.end());
    krb::InitializeDatabaseDataList();
    auto& list = krb::DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.push_back(db_.get());
  }
  ~Database() {
    auto& list = krb::DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), db_.get()), list.Items.end());
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  krb::TKRBDiskDatabaseData& Data() { return *db_; }

  void Configure(krb::TKRBLocalSession& s) {
    s.DatabaseName = "FUZZ";
    s.DatabaseFileName = file_;
    s.DatabaseFileNameWide = db_->DatabaseFileName;
    s.LockRetryCount = 2;
    s.LockDelay = 1;
    s.Options = {page_size_, 4, 8, 4};
  }

 private:
  std::string file_;
  std::int32_t page_size_;
  std::unique_ptr<krb::TKRBDiskDatabaseData> db_;
};

}  // namespace kwfuzz
