/*
 * Reads, renames, inserts and deletes rows of VEREINE by number through the shared executor. Save
 * and Delete open a transaction, look the number up inside it and act on that answer before they
 * commit; an exception on the way destroys the guard uncommitted, which rolls back. Read and save
 * errors gain a German heading on the way out.
 */
#include "app/masterdata/club_book.h"

#include <exception>

#include "app/core/schema_upgrade.h"
#include "app/core/sql_executor.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// Runs `step`; a failure is raised again with the window's text for it before the engine's.
template <typename F>
auto Step(const char* text, F&& step) {
  try {
    // Returning the call also suits a `step` without a result, so one wrapper serves the look-ups
    // and the writes.
    return step();
  } catch (const std::exception& error) {
    throw rtl::Exception(std::string(text) + "\n" + error.what());
  }
}

TSqlParams Params(int nr, const std::string* name) {
  TSqlParams params = {{"panr", std::to_string(nr)}};
  if (name) params.emplace_back("paname", *name);
  return params;
}

}  // namespace

std::optional<std::string> TClubBook::FindClub(int nr) {
  const auto rows = executor_.Query(kAliasShow, "select VER_NR, VER_NAME from VEREINE where VER_NR = :panr",
                                    Params(nr, nullptr));
  if (rows.empty()) return std::nullopt;
  return rows.front().at(1);
}

std::optional<std::string> TClubBook::Find(int nr) {
  return Step(kClubReadFailed, [&] { return FindClub(nr); });
}

void TClubBook::Save(int nr, const std::string& name) {
  std::optional<TTransactionGuard> transaction;
  // The guard is declared outside the lambda so that the transaction outlives the read and spans
  // the write. A failure to begin it counts as a read failure.
  const bool exists = Step(kClubReadFailed, [&] {
    transaction.emplace(executor_, kAliasShow);
    return FindClub(nr).has_value();
  });
  Step(exists ? kClubUpdateFailed : kClubInsertFailed, [&] {
    if (exists)
      executor_.Execute(kAliasShow, "update VEREINE set VER_NAME = :paname where VER_NR = :panr", Params(nr, &name));
    else
      executor_.Execute(kAliasShow, "insert into VEREINE (VER_NR, VER_NAME) values (:panr, :paname)",
                        Params(nr, &name));
    transaction->Commit();
  });
}

// A failed delete has no text of its own in the window: the engine's text is shown as it is.
bool TClubBook::Delete(int nr) {
  std::optional<TTransactionGuard> transaction;
  const bool exists = Step(kClubReadFailed, [&] {
    transaction.emplace(executor_, kAliasShow);
    return FindClub(nr).has_value();
  });
  if (exists) executor_.Execute(kAliasShow, "delete from VEREINE where VER_NR = :panr", Params(nr, nullptr));
  // Committed also when no row was found, which ends the transaction before false is returned.
  transaction->Commit();
  return exists;
}

}  // namespace kw
