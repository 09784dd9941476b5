// The generated show of the judges' benchmarks: 30,000 animals (or any number) with their cages
// numbered in catalogue order and judges of three blocks each, in a fresh $KAMMWERK_ROOT.
#pragma once

#include <memory>
#include <string>

#include "app/judges/assignment_store.h"
#include "bench/generated_show.h"

namespace kwbench {

inline constexpr const char* DB = kw::kAliasShow;

// A show of `animals` animals in a fresh $KAMMWERK_ROOT, numbered, with `judges` judges of three
// blocks each and a donated prize without a breed of its own; removed again at the end.
class TJudgesShow : public TGeneratedShow {
 public:
  TJudgesShow(int animals, int judges) : TGeneratedShow(animals / 20, animals), animals_(animals), judges_(judges) {
    kw::TSqlExecutor& sql = Executor();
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
  kw::TSqlExecutor& Sql() { return Executor(); }
  int Animals() const { return animals_; }
  int Judges() const { return judges_; }

 private:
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
