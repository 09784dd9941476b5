/*
 * Limits a database component's options and encryption settings and exchanges them with a session
 * object. The option setters pull a value into range silently, while SetKeySize raises. GetOptions
 * and GetCryptoInfo fill the records for a new session object; after a connect SetOptions and
 * SetCryptoInfo take the session's values back unchecked.
 */
#include "engine/components/database_params.h"

#include <algorithm>

#include "engine/components/component_errors.h"

namespace krb {

void TKRBOptionsEditor::SetMaxSessionCount(std::int32_t value) {
  max_session_count_ = value <= 0 ? 1 : std::min(value, 1000000);
}
void TKRBOptionsEditor::SetPageSize(std::int32_t value) { page_size_ = std::clamp(value, 128, 65535); }
void TKRBOptionsEditor::SetExtentPageCount(std::int32_t value) { extent_page_count_ = std::clamp(value, 4, 100); }
void TKRBOptionsEditor::SetRandomSearchRetryCount(std::int32_t value) {
  random_search_retry_count_ = value <= 0 ? 1 : std::min(value, 100);
}

TKRBDatabaseOptions TKRBOptionsEditor::GetOptions() const {
  TKRBDatabaseOptions o;
  o.MaxSessionCount = max_session_count_;
  o.PageSize = page_size_;
  o.ExtentPageCount = extent_page_count_;
  o.RandomSearchRetryCount = random_search_retry_count_;
  return o;
}

void TKRBOptionsEditor::SetOptions(const TKRBDatabaseOptions& options) {
  max_session_count_ = options.MaxSessionCount;
  page_size_ = options.PageSize;
  extent_page_count_ = options.ExtentPageCount;
  random_search_retry_count_ = options.RandomSearchRetryCount;
}

void TKRBCryptoParamsEditor::SetKeySize(std::int32_t value) {
  // Tested before anything changes: a refused size leaves the old size and the password in place.
  // 0 and 56 themselves pass.
  if (value < 0 || value > 56)
    RaiseComponentError(TKRBComponentError::InvalidKeySize, {value, 56});
  key_size_ = value;
  SecureWipe(info_.Password.data(), info_.Password.size());
  info_.Password.clear();
}

void TKRBCryptoParamsEditor::SetPassword(const std::string& value) {
  // Wiped ahead of the assignment, because a longer text may move the string to other memory and
  // leave the old characters behind.
  SecureWipe(info_.Password.data(), info_.Password.size());
  info_.Password = value;
}

void TKRBCryptoParamsEditor::GetCryptoInfo(TKRBCryptoInfo& info) const {
  info = info_;
  info.KeyLength = static_cast<std::uint16_t>(key_size_);
}

void TKRBCryptoParamsEditor::SetCryptoInfo(const TKRBCryptoInfo& info) {
  info_ = info;  // the record's assignment wipes the old values first
  key_size_ = info.KeyLength;
}

}  // namespace krb
