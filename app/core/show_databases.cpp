#include "app/core/show_databases.h"

#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

constexpr const char* kNotBuiltIn = "Die Datenbank-Anbindung ist in diesem Programmstand noch nicht eingebaut";

// Answers every call with the same refusal.
class TNoExecutor : public TSqlExecutor {
 public:
  void Execute(const std::string&, const std::string&, const TSqlParams&) override { Refuse(); }
  bool Probe(const std::string&, const std::string&) override { return false; }
  std::optional<std::vector<TColumnInfo>> Columns(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::vector<TSqlRow> Query(const std::string&, const std::string&, const TSqlParams&) override { Refuse(); }
  void StartTransaction(const std::string&) override { Refuse(); }
  void Commit(const std::string&) override { Refuse(); }
  void Rollback(const std::string&) override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() { throw rtl::Exception(kNotBuiltIn); }
};

}  // namespace

void TNoDatabases::CopyDatabaseFile(const std::string&, const std::string&) { throw rtl::Exception(kNotBuiltIn); }

std::string TNoDatabases::ReadWholeFile(const std::string&, const std::vector<std::string>&) { return kNotBuiltIn; }

std::string TNoDatabases::ReadWholeDatabase(const std::string&, const std::vector<std::string>&) {
  return kNotBuiltIn;
}

std::vector<TSqlRow> TNoDatabases::QueryFile(const std::string&, const std::string&) {
  throw rtl::Exception(kNotBuiltIn);
}

TSqlExecutor& TNoDatabases::Executor() {
  static TNoExecutor executor;
  return executor;
}

}  // namespace kw
