// A session for tests that need one without a database behind it: every question gets a
// neutral answer; tests override what they look at.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/session.h"

namespace krb::testing_support {

class TKRBStubSession : public TKRBBaseSession {
 public:
  bool IsConnected() override { return false; }
  void SetConnected(bool) override {}
  void FlushBuffers() override {}
  double GetFormatVersion() override { return 0; }
  int32_t GetPageCount() override { return 0; }
  int32_t GetFreePageCount() override { return 0; }
  bool IsEncrypted() override { return false; }
  bool IsKeyFromPassword() override { return false; }
  bool IsPasswordValid() override { return false; }
  bool DatabaseExists() override { return false; }
  void GetTableNames(std::vector<std::string>&) override {}
  bool TableExists(const std::string&) override { return false; }
  void LoadFromStream(TKRBStream&) override {}
  void SaveToStream(TKRBStream&, const TKRBSaveOptions&) override {}
  void AppendToFile(const std::string&, const std::string&) override {}
  void RemoveFromFile(const std::string&) override {}
  bool IsDatabaseFile(const std::string&) override { return false; }
  bool InTransaction() override { return false; }
  void StartTransaction() override {}
  void Commit(bool) override {}
  void Rollback() override {}
};

}  // namespace krb::testing_support
