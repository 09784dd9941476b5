// The connection settings a database component hands to its session: lock retries, database
// options and encryption. The password is only ever what the caller sets: it starts empty, is
// held in the crypto record (wiped whenever it is replaced or released) and appears in no text.
#pragma once

#include <cstdint>
#include <string>

#include "engine/crypto/crypto_info.h"
#include "engine/foundation/session.h"

namespace krb {

class TKRBLockParamsEditor {
 public:
  std::int32_t RetryCount() const { return retry_count_; }
  // A value above 0 is taken, others ignored.
  void SetRetryCount(std::int32_t value) {
    if (value > 0) retry_count_ = value;
  }
  std::int32_t Delay() const { return delay_; }
  // A value of 0 or more is taken, others ignored.
  void SetDelay(std::int32_t value) {
    if (value >= 0) delay_ = value;
  }

 private:
  std::int32_t retry_count_ = 20000;
  std::int32_t delay_ = 16;
};

class TKRBOptionsEditor {
 public:
  std::int32_t MaxSessionCount() const { return max_session_count_; }
  void SetMaxSessionCount(std::int32_t value);    // <= 0 -> 1, > 1000000 -> 1000000
  std::int32_t PageSize() const { return page_size_; }
  void SetPageSize(std::int32_t value);           // clamped to 128 .. 65535
  std::int32_t ExtentPageCount() const { return extent_page_count_; }
  void SetExtentPageCount(std::int32_t value);    // clamped to 4 .. 100
  std::int32_t RandomSearchRetryCount() const { return random_search_retry_count_; }
  void SetRandomSearchRetryCount(std::int32_t value);  // <= 0 -> 1, > 100 -> 100
  TKRBDatabaseOptions GetOptions() const;
  // The values a connected session reports, taken without clamping.
  void SetOptions(const TKRBDatabaseOptions& options);

 private:
  std::int32_t max_session_count_ = 367;
  std::int32_t page_size_ = 4096;
  std::int32_t extent_page_count_ = 8;
  std::int32_t random_search_retry_count_ = 10;
};

class TKRBCryptoParamsEditor {
 public:
  TKRBCryptoParamsEditor() = default;
  TKRBCryptoParamsEditor(const TKRBCryptoParamsEditor&) = delete;
  TKRBCryptoParamsEditor& operator=(const TKRBCryptoParamsEditor&) = delete;
  ~TKRBCryptoParamsEditor() { info_.Wipe(); }

  std::uint8_t CryptoAlgorithm() const { return info_.CryptoAlgorithm; }
  void SetCryptoAlgorithm(std::uint8_t value) { info_.CryptoAlgorithm = value; }
  std::uint8_t CryptoMode() const { return info_.CryptoMode; }
  void SetCryptoMode(std::uint8_t value) { info_.CryptoMode = value; }
  std::int32_t KeySize() const { return key_size_; }
  // 0 .. 56, else "Error setting Key, invalid KeySize = %d. KeySize should be >= 0 and < %d";
  // a key given by size replaces the password, which is wiped.
  void SetKeySize(std::int32_t value);
  const std::string& Password() const { return info_.Password; }
  // The old password is wiped before it is replaced.
  void SetPassword(const std::string& value);
  bool UseInitVector() const { return info_.UseInitVector; }
  void SetUseInitVector(bool value) { info_.UseInitVector = value; }

  void GetCryptoInfo(TKRBCryptoInfo& info) const;
  void SetCryptoInfo(const TKRBCryptoInfo& info);
  void Assign(const TKRBCryptoParamsEditor& source) { SetCryptoInfo(source.info_); key_size_ = source.key_size_; }

 private:
  TKRBCryptoInfo info_;
  std::int32_t key_size_ = 56;
};

}  // namespace krb
