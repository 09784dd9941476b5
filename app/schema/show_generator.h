// Writes a show of any size as SQL for the base layout of Daten.vlt (on top of daten.sql): the
// show's name, fees and clubs, exhibitors with their entry forms and animals across the given
// breeds and colours, sexes and departments, with their cage fees and totals, in one transaction.
// Every column the entry form writes is written, those of the later layout included (the first
// names, e-mail, bank account, the sum of the cage fees, the championship colour key, the group
// text and the cage size): their columns are added first, as the schema upgrade adds them, so
// that the upgrade only records its steps. The animals are entered as the entry form takes them
// over (runs of one breed, colour and sex), and their rows are the entry form's own. The forms
// name no address (ADRNR is empty): the address file belongs to the installation, not to the
// show, so the entry form makes each form's address at its first save.
// The same seed gives the same show. The sample show "Musterschau" is one such show; tests and
// benchmarks use larger ones (30,000 animals is the reference size).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kw {

struct TBreedColour {
  std::string gruppe, rasse, farbe;  // three-digit keys
  std::string rassetext, farbetext;
  std::string gruppetext, kaefiggroesse;  // the group's name and the breed's cage size
};

struct TShowShape {
  std::string name = "Musterschau";
  int exhibitors = 12;
  int animals = 100;  // spread over the exhibitors, at least one each
  std::uint64_t seed = 1;
};

namespace schema {
class TSchemaModel;
}
// Every colour of a breed file's model with its breed's name and cage size and its group's name.
std::vector<TBreedColour> BreedColours(const schema::TSchemaModel& breeds);

// Raises rtl::Exception when there are no breeds or fewer animals than exhibitors.
std::string GenerateShowSql(const TShowShape& shape, const std::vector<TBreedColour>& breeds);

}  // namespace kw
