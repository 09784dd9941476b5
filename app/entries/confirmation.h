// The entry confirmation: what an exhibitor is sent of the captured form, as the lines of the
// attachment "Meldedaten.txt", and writing that file.
//
// The file is UTF-8 with a byte-order mark and CR LF line ends; it is written to a temporary
// file beside it and renamed into place, so a reader sees the old file or the whole new one.
// Column widths count characters, not bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TConfirmationPosition {
  int posnr = 0;
  std::string code;
  std::string breed_text, colour_text;
  float standgeld = 0;
  int vk_preis = 0;
};

struct TConfirmationDonation {
  int anzahl = 0;
  std::string bez, text, abt;
};

struct TConfirmationChampionship {
  std::string art, breed_text, colour_text;
};

struct TConfirmation {
  int ausnr = 0;
  std::string name, vorname, strasse, plz, ort, telefon, email, bankname, iban, kontoinhaber,
      regvetnr, sachestatte;
  float unkosten_dm = 0, katalog_dm = 0, standgeld_pos = 0, standgeld_err = 0, meister_dm = 0,
        stiftdm1 = 0;
  int divk1 = 0, divk2 = 0;
  float divk1_dm = 0, divk2_dm = 0;
  std::vector<TConfirmationPosition> positions;
  std::vector<TConfirmationDonation> donations;
  std::vector<TConfirmationChampionship> championships;
};

// The form's data; nothing when it has no header with an e-mail address.
std::optional<TConfirmation> ReadConfirmation(TSqlExecutor& executor, int ausnr);

// The attachment's lines. `fee_names`: the captions of further fees 1 and 2.
std::vector<std::string> ConfirmationLines(const TConfirmation& form,
                                           const std::string& ausstellung,
                                           const std::string& veranstalter,
                                           const std::string& fee_name1,
                                           const std::string& fee_name2);

// Writes the lines as UTF-8 with BOM and CR LF to `native_path` through a temporary file renamed
// into place. Raises rtl::EOSError naming the file when it cannot.
void WriteConfirmationFile(const std::string& native_path, const std::vector<std::string>& lines);

// The bytes WriteConfirmationFile writes.
std::string ConfirmationBytes(const std::vector<std::string>& lines);

}  // namespace kw
