// The two SEPA files of a show: the direct debit of the stand fees (pain.008.001.02) and the
// credit transfer of prize money and sale proceeds (pain.001.001.03), written as UTF-8 XML.
//
// Only exhibitors that the bank can book go in; everyone else who is owed or owes an amount
// is left out and named with the reason, so that the treasurer can settle him by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"

namespace kw {

// The show's account and names (KONDA4).
struct TSepaShow {
  std::string name;         // AUSSTELLUNG
  std::string holder;       // AUFTRAGGEBER
  std::string iban, bic;
  std::string creditor_id;  // GLAEUBID
  std::string prenotification;  // KONTONR: "yyyy-mm-dd" or empty
};

// One exhibitor who pays or is paid (AUSKOPF).
struct TSepaPayer {
  int ausnr = 0;
  std::string name, first_name, holder, iban, bic;
  double amount = 0;
};

struct TSepaOmission {
  int ausnr = 0;
  std::string name;    // name and first name as stored
  std::string reason;
};

struct TSepaFile {
  std::string xml;      // the file's bytes
  int count = 0;        // transactions written
  std::int64_t cents = 0;  // their sum
  std::vector<TSepaOmission> left_out;
};

struct TSepaDebitOrder {
  bool recurring = false;      // "RCUR" rather than "FRST"
  std::string due_date;        // yyyy-mm-dd
  std::string signature_date;  // yyyy-mm-dd, the pre-notification
  std::string text;            // end-to-end id and remittance line
};

struct TSepaTransferOrder {
  std::string execution_date;  // yyyy-mm-dd
  std::string reference;       // message id and end-to-end ids, followed by the entry-form number
  std::string remittance;      // remittance line; empty: none
};

// Why the show's own data cannot make a file, naming the field; nothing when they can.
std::optional<std::string> ShowRefusal(const TSepaShow& show, bool debit);

// Called with the name and first name of each exhibitor whose transaction is written next.
using TSepaProgress = std::function<void(const std::string& name)>;

// The files' bytes; the show is assumed to have passed ShowRefusal. Raises rtl::Exception when
// the XML writer fails.
TSepaFile BuildDebitFile(const TSepaShow& show, const TSepaDebitOrder& order, const std::vector<TSepaPayer>& payers,
                         rtl::TDateTime now, const TSepaProgress& progress = {});
TSepaFile BuildTransferFile(const TSepaShow& show, const TSepaTransferOrder& order,
                            const std::vector<TSepaPayer>& payers, rtl::TDateTime now,
                            const TSepaProgress& progress = {});

}  // namespace kw
