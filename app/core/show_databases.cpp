#include "app/core/show_databases.h"

#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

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
  [[noreturn]] static void Refuse() {
    throw rtl::Exception("Die Datenbank-Anbindung ist in diesem Programmstand noch nicht eingebaut");
  }
};

}  // namespace

void TNoDatabases::CopyDatabaseFile(const std::string&, const std::string&) {
  throw rtl::Exception("Die Datenbank-Anbindung ist in diesem Programmstand noch nicht eingebaut");
}

TSqlExecutor& TNoDatabases::Executor() {
  static TNoExecutor executor;
  return executor;
}

}  // namespace kw
