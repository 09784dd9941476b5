// The generated show of the judges' benchmarks: 30,000 animals (or any number) with their cages
// numbered in catalogue order and judges of three blocks each, in a fresh $KAMMWERK_ROOT.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/judges/assignment_store.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"
#include "platform/rtl/exceptions.h"

namespace kwbench {

inline constexpr const char* DB = kw::kAliasShow;

// A show of `animals` animals in a fresh $KAMMWERK_ROOT, numbered, with `judges` judges of three
// blocks each and a donated prize without a breed of its own; removed again at the end.
class TJudgesShow {
 public:
  TJudgesShow(int animals, int judges) : animals_(animals), judges_(judges) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kwbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    ::setenv("KAMMWERK_ROOT", path_.c_str(), 1);
    kw::CreateDatabaseFiles(KW_SCHEMA_DIR);
    databases_ = std::make_unique<kw::TEngineDatabases>();
    kw::TSqlExecutor& sql = databases_->Executor();
    kw::schema::TSchemaModel breeds;
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
    kw::TShowShape shape;
    shape.name = "Bundesschau";
    shape.exhibitors = animals / 20;
    shape.animals = animals;
    sql.Execute(DB, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
    kw::TUpgradeHooks hooks;
    const kw::TUpgradeResult upgraded = kw::TSchemaUpgrade(sql, hooks).Run();
    if (!upgraded.ok) throw rtl::Exception(upgraded.Message());

    // Cages in catalogue order.
    const auto rows = sql.Query(DB,
                                "select KEY1_AUSNR, KEY1_POSNR from AUSPOS order by KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE,"
                                " KEY2_FARBE, KEY2_GESCHLECHT, KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR");
    kw::TTransactionGuard numbering(sql, DB);
    int cage = 0;
    for (const kw::TSqlRow& row : rows)
      sql.Execute(DB, "update AUSPOS set KEY3_KAEFIGNR = :k where KEY1_AUSNR = :a and KEY1_POSNR = :p",
                  {{"k", std::to_string(++cage)}, {"a", row[0]}, {"p", row[1]}});
    numbering.Commit();

    // Judge j takes blocks j, j + judges and j + 2 × judges of the 3 × judges equal blocks.
    kw::TAssignmentStore(sql).PrepareTables();
    const int blocks = 3 * judges;
    kw::TTransactionGuard assignment(sql, DB);
    for (int b = 0; b < blocks; ++b) {
      const int judge = b % judges + 1;
      const int first = static_cast<int>(static_cast<long long>(cage) * b / blocks) + 1;
      const int last = static_cast<int>(static_cast<long long>(cage) * (b + 1) / blocks);
      sql.Execute(DB, "insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values (:n, :v, :b, :p)",
                  {{"n", "Richter " + std::to_string(judge)}, {"v", std::to_string(first)}, {"b", std::to_string(last)},
                   {"p", std::to_string(judge)}});
    }
    sql.Execute(DB,
                "insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWPREISNRVON, ABWPREISNRBIS, ABWTEXT, ABWWERT, ABWABT,"
                " ABWGRUPPE, ABWRASSE, ABWFARBE, ABWPRIMAERRASSE, ABWVERGEBEN, ABWDRUFO) values (1, 'SE', 100000, 0, 0,"
                " 'frei verwendbar', 10, 'N', '000', '000', '000', '', 0, 0)");
    assignment.Commit();
  }
  ~TJudgesShow() {
    databases_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  kw::TSqlExecutor& Sql() { return databases_->Executor(); }
  int Animals() const { return animals_; }
  int Judges() const { return judges_; }

 private:
  std::string path_;
  std::unique_ptr<kw::TEngineDatabases> databases_;
  int animals_, judges_;
};

// One show at a time: the benchmarks of one size run one after the other.
inline TJudgesShow& Show(int animals, int judges) {
  static std::unique_ptr<TJudgesShow> show;
  if (!show || show->Animals() != animals || show->Judges() != judges) {
    show.reset();
    show = std::make_unique<TJudgesShow>(animals, judges);
  }
  return *show;
}

}  // namespace kwbench
