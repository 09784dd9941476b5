#include "app/core/schema_upgrade.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <sstream>
#include <string_view>

#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

constexpr const char* ADR = kAliasAddresses;
constexpr const char* RAS = kAliasBreeds;

// The fixed statements of the upgrade.
constexpr const char* kBicIbanAdr = "ALTER TABLE ADRESSE\nADD (BIC varchar(11), IBAN varchar(22))";
constexpr const char* kBicIbanAuk = "ALTER TABLE AUSKOPF\nADD (BIC varchar(11), IBAN varchar(22))";
constexpr const char* kBicIbanKonda4 =
    "ALTER TABLE KONDA4\nADD (BIC varchar(11), IBAN varchar(22), GLAEUBID varchar(18))";
constexpr const char* kKatUebCreate =
    "create table KATUEBSCHR (\n"
    "  KUABT char(1) not null, KUGRUPPE char(3) not null, KURASSE char(3) not null,\n"
    "  KUFARBE char(3) not null, KUTEXT varchar(80), KUNPC char(1),\n"
    "  primary key (KUABT, KUGRUPPE, KURASSE, KUFARBE))";
constexpr const char* kAbwDrop = "drop table ABWPREISGELD";
constexpr const char* kAbwCreate =
    "create table ABWPREISGELD (\n"
    "  ABWID integer, ABWBEZ char(5), ABWANZAHL integer, ABWWERT float, ABWPREISNRVON integer,\n"
    "  ABWPREISNRBIS integer, ABWAUSNR integer, ABWSOVNR integer, ABWTEXT varchar(40),\n"
    "  ABWNAME varchar(30), ABWVERGEBEN integer, ABWDRUFO integer,\n"
    "  primary key (ABWID))";
// Made apart from the table: a start that ended between the two makes it at the next start.
constexpr const char* kAbwIndex = "create index if not exists ABWAUSNR\non ABWPREISGELD (ABWAUSNR)";
constexpr const char* kVpflCreate =
    "create table PRVERPFLICHTET (\n"
    "  PRV_PRID integer, PRV_NAME varchar(20), PRV_VORNAME varchar(20), PRV_STATUS char(1),\n"
    "  primary key (PRV_PRID))";
constexpr const char* kPrPreiseCreate =
    "create table PRPREISE (\n"
    "  PRP_ID char(7), PRP_PRID integer, PRP_ABWID integer, PRP_ANZAHL integer, PRP_BEZ char(5),\n"
    "  PRP_PREISNR integer, PRP_PREISNRBIS integer, PRP_TEXT varchar(40), PRP_BEMERKUNG varchar(50),\n"
    "  primary key (PRP_ID))";
constexpr const char* kAusCreateAdr =
    "create table AUSSTELLUNG (\n"
    "  AUS_NAME varchar(20), AUS_VORNAME varchar(20), AUS_STRASSE varchar(40), AUS_LAND varchar(3),\n"
    "  AUS_PLZ char(5), AUS_ORT varchar(25), AUS_TELEFON varchar(25), AUS_HANDY varchar(25),\n"
    "  AUS_FAX varchar(25), AUS_EMAIL varchar(50), AUS_HTTPWWW varchar(50),\n"
    "  AUS_EURPRPKW float, AUS_EURPRMIF float, AUS_EURPRTAGVOLL float, AUS_EURPRTAGHALB float,\n"
    "  AUS_EURPRBIS80 float, AUS_EURPRAB81 float, AUS_EURPRUEBNACHT float, AUS_ABSENDER varchar(60),\n"
    "  AUS_REKLTEXT1 varchar(40), AUS_REKLTEXT2 varchar(40), AUS_REKLTEXT3 varchar(40),\n"
    "  AUS_REKLTEXT4 varchar(40), AUS_REKLTEXT5 varchar(40))";
constexpr const char* kAusstellungCreate =
    "create table AUSSTELLUNG (\n"
    "  AUS_NAME varchar(20), AUS_VORNAME varchar(20), AUS_STRASSE varchar(40), AUS_LAND varchar(3),\n"
    "  AUS_PLZ char(5), AUS_ORT varchar(25), AUS_TELEFON varchar(25), AUS_HANDY varchar(25),\n"
    "  AUS_FAX varchar(25), AUS_EMAIL varchar(50), AUS_HTTPWWW varchar(50), AUS_BEWERTUNGSTAG varchar(50),\n"
    "  AUS_EURPRPKW float, AUS_EURPRMIF float, AUS_EURPRTAGVOLL float, AUS_EURPRTAGHALB float,\n"
    "  AUS_EURPRBIS80 float, AUS_EURPRAB81 float, AUS_EURPRUEBNACHT float, AUS_ABSENDER varchar(60),\n"
    "  AUS_REKLTEXT1 varchar(40), AUS_REKLTEXT2 varchar(40), AUS_REKLTEXT3 varchar(40),\n"
    "  AUS_REKLTEXT4 varchar(40), AUS_REKLTEXT5 varchar(40), AUS_BRIEFKOPF blob)";
// Each table of a step is probed on its own: a step that stopped between the two creates makes
// the second one at the next start.
constexpr const char* kPvvHssCreate =
    "create table PRVORVERPFLICHTET (\n"
    "  PVV_ID char(7), PVV_PRID integer, PVV_SOVID integer, PVV_NAME varchar(20),\n"
    "  PVV_VORNAME varchar(20), PVV_VEREINNAME varchar(60), PVV_PRIMAERRASSE char(6), PVV_STATUS char(1),\n"
    "  primary key (PVV_ID))";
constexpr const char* kSonderschauenCreate =
    "create table SONDERSCHAUEN (\n"
    "  HSS_SOVID integer, HSS_SCHAUART varchar(30) /* Haupt- / Sonderschau*/,\n"
    "  HSS_VEREINNAME char(60), HSS_PRIMAERRASSE char(6),\n"
    "  primary key (HSS_SOVID));";
constexpr const char* kPrbRassenCreate =
    "create table PRBRASSEN (\n"
    "  PRB_ID char(14), PRB_PRID integer, PRB_ABTJUG char(1), PRB_ABT char(1), PRB_GRUPPE char(3),\n"
    "  PRB_RASSE char(3), PRB_FARBE char(3), PRB_RASSEFARBETEXT varchar(80), PRB_ANZAHL integer,\n"
    "  PRB_GESAMT integer,\n"
    "  primary key (PRB_ID))";
constexpr const char* kPrbRassenTempCreate =
    "create table PRBRASSENTEMP (\n"
    "  PRBTEMP_ID char(14), PRBTEMP_PRID integer, PRBTEMP_ABTJUG char(1), PRBTEMP_ABT char(1),\n"
    "  PRBTEMP_GRUPPE char(3), PRBTEMP_RASSE char(3), PRBTEMP_FARBE char(3),\n"
    "  PRBTEMP_RASSEFARBETEXT varchar(80), PRBTEMP_ANZAHL integer,\n"
    "  primary key (PRBTEMP_ID));";
constexpr const char* kLandCreate =
    "create table LAND (LAN_KUERZEL char(03), LAN_NAME varchar(40), primary key (LAN_KUERZEL))";
constexpr const char* kEmailBetrNachrCreate = "create table EMAIL (EML_BETREFF varchar(100), EML_NACHRICHT blob)";
constexpr const char* kKonstCreate = "create table KONST (KON_VORNAME char(1))";
constexpr const char* kEmailCreateAdr =
    "create table EMAIL (\n"
    "  EML_SMTPSERVER varchar(50), EML_SECURESMTP char(1), EML_SENDER varchar(50),\n"
    "  EML_PASSWORT varchar(50), EML_BETREFF varchar(100),\n"
    "  EML_VERSART char(1) /* 1=Noch nicht, 2=Sofort, 3=Stapel */,\n"
    "  EML_PORT_SEND Integer, EML_PORT_EMPF Integer, EML_NACHRICHT blob)";

TUpgradeAction Run(const char* alias, const char* sql) { return {alias, nullptr, sql, false}; }
TUpgradeAction Try(const char* alias, const char* sql) { return {alias, nullptr, sql, true}; }
TUpgradeAction Probed(const char* alias, const char* probe, const char* sql) { return {alias, probe, sql, false}; }

std::vector<TUpgradeStep> BuildShowSteps() {
  std::vector<TUpgradeStep> steps;
  steps.push_back({1, "SCRIPT_IBANADR",
                   {Probed(ADR, "select BIC from ADRESSE", kBicIbanAdr),
                    Try(kAliasShow, "alter Table KONDA4 add (SCRIPT_IBANADR char(1))")}});
  // No marker of its own: the column IBAN of KONDA4 that it adds. A step whose marker is one of its
  // own columns adds that column last, so a run that stops half-way leaves the step to be run again.
  steps.push_back({2, "IBAN",
                   {Probed(kAliasShow, "select BIC from AUSKOPF", kBicIbanAuk),
                    Probed(ADR, "select BIC from ADRESSE", kBicIbanAdr),
                    Probed(kAliasShow, "select BIC from KONDA4", kBicIbanKonda4)}});
  steps.push_back({3, "REKLTEXT1",
                   {Probed(kAliasShow, "select REKLTEXT2 from KONDA4", "alter Table KONDA4 add (REKLTEXT2 varchar(40))"),
                    Probed(kAliasShow, "select REKLTEXT3 from KONDA4", "alter Table KONDA4 add (REKLTEXT3 varchar(40))"),
                    Probed(kAliasShow, "select REKLTEXT4 from KONDA4", "alter Table KONDA4 add (REKLTEXT4 varchar(40))"),
                    Probed(kAliasShow, "select REKLTEXT5 from KONDA4", "alter Table KONDA4 add (REKLTEXT5 varchar(40))"),
                    Probed(kAliasShow, "select REKLTEXT1 from KONDA4", "alter Table KONDA4 add (REKLTEXT1 varchar(40))")}});
  steps.push_back({4, "BEWKARTENTEXT",
                   {Probed(kAliasShow, "select BEWKARTENTEXT from KONDA4",
                           "alter Table KONDA4 add (BEWKARTENTEXT varchar(40))")}});
  steps.push_back({5, "TEXT6",
                   {Probed(kAliasShow, "select TEXT7 from KONDA4", "alter Table KONDA4 add (TEXT7 varchar(80))"),
                    Probed(kAliasShow, "select TEXT8 from KONDA4", "alter Table KONDA4 add (TEXT8 varchar(80))"),
                    Probed(kAliasShow, "select TEXT9 from KONDA4", "alter Table KONDA4 add (TEXT9 varchar(80))"),
                    Probed(kAliasShow, "select TEXT10 from KONDA4", "alter Table KONDA4 add (TEXT10 varchar(80))"),
                    Probed(kAliasShow, "select TEXT6 from KONDA4", "alter Table KONDA4 add (TEXT6 varchar(80))")}});
  steps.push_back({6, "SCRIPT_STANDGELDPOS",
                   {Probed(kAliasShow, "select STANDGELD_POS from AUSKOPF", "alter Table AUSKOPF add (STANDGELD_POS float)"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_STANDGELDPOS char(1))")}});
  steps.push_back({7, "SCRIPT_LATEIN",
                   {Probed(RAS, "select RASSE_LATEINTEXT from RASSE",
                           "alter Table RASSE add (RASSE_LATEINTEXT varchar(40))"),
                    Probed(kAliasShow, "select LATEINTEXT from AUSPOS", "alter Table AUSPOS add (LATEINTEXT char(40))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_LATEIN char(1))")}});
  steps.push_back({8, "SCRIPT_MSTRFARBE",
                   {Probed(kAliasShow, "select MSTR_FARBE from AUSPOS", "alter Table AUSPOS add (MSTR_FARBE char(3))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_MSTRFARBE char(1))")}});
  steps.push_back({9, "SCRIPT_KATUEB",
                   {Probed(kAliasShow, "select KUABT from KATUEBSCHR", kKatUebCreate),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_KATUEB char(1))")}});
  steps.push_back({10, "SCRIPT_GRUPPETEXT",
                   {Probed(kAliasShow, "select GRUPPETEXT from AUSPOS", "alter Table AUSPOS add (GRUPPETEXT varchar(40))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_GRUPPETEXT char(1))")}});
  steps.push_back({11, "SCRIPT_KAEFIGGROESSE",
                   {Probed(kAliasShow, "select KAEFIGGROESSE from AUSPOS", "alter Table AUSPOS add (KAEFIGGROESSE char(3))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_KAEFIGGROESSE char(1))")}});
  // The drop and the create share the probe: after the drop it fails, so the create runs.
  steps.push_back({12, "SCRIPT_ABWPG",
                   {{kAliasShow, "select ABWID from ABWPREISGELD", kAbwDrop, true},
                    Probed(kAliasShow, "select ABWID from ABWPREISGELD", kAbwCreate), Run(kAliasShow, kAbwIndex),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_ABWPG char(1))")}});
  steps.push_back({13, "SCRIPT_PREINTID",
                   {Probed(kAliasShow, "select PRID from PREINT", "alter Table PREINT add (PRID Integer)"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_PREINTID char(1))")}});
  // From step 14 on, each change is probed where it could otherwise fail because it is already
  // there; a failure is ignored only where it changes nothing (a marker that the next start adds
  // again), so a file that cannot be changed stops the run instead of being marked as done.
  steps.push_back({14, "SCRIPT_ABWAGRF",
                   {Probed(kAliasShow, "select ABWABT from ABWPREISGELD", "alter Table ABWPREISGELD add (ABWABT char(1))"),
                    Probed(kAliasShow, "select ABWGRUPPE from ABWPREISGELD", "alter Table ABWPREISGELD add (ABWGRUPPE char(3))"),
                    Probed(kAliasShow, "select ABWRASSE from ABWPREISGELD", "alter Table ABWPREISGELD add (ABWRASSE char(3))"),
                    Probed(kAliasShow, "select ABWFARBE from ABWPREISGELD", "alter Table ABWPREISGELD add (ABWFARBE char(3))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_ABWAGRF char(1))")}});
  steps.push_back({15, "SCRIPT_EMAIL",
                   {Probed(kAliasShow, "select EMAIL from AUSKOPF", "alter Table AUSKOPF add (EMAIL varchar(40))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_EMAIL char(1))")}});
  steps.push_back({16, "SCRIPT_VPFL",
                   {Probed(kAliasShow, "select * from PRVERPFLICHTET", kVpflCreate),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_VPFL char(1))")}});
  steps.push_back({17, "SCRIPT_BEWZB",
                   {Probed(kAliasShow, "select BEWERT_ZB from AUSPOS", "alter Table AUSPOS add (BEWERT_ZB varchar(10))"),
                    Try(kAliasShow, "alter Table KONDA4 add (SCRIPT_BEWZB char(1))")}});
  steps.push_back({18, "SCRIPT_ABWPRIMAERRASSE",
                   {Probed(kAliasShow, "select ABWPRIMAERRASSE from ABWPREISGELD",
                           "alter Table ABWPREISGELD add (ABWPRIMAERRASSE char(6))"),
                    Try(kAliasShow, "alter Table KONDA4 add (SCRIPT_ABWPRIMAERRASSE char(1))")}});
  steps.push_back({19, "SCRIPT_PRPREISE",
                   {Probed(kAliasShow, "select * from PRPREISE", kPrPreiseCreate), Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_PRPREISE char(1))")}});
  steps.push_back({20, "SCRIPT_ALLGAUS",
                   {Probed(ADR, "select * from AUSSTELLUNG", kAusCreateAdr), Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_ALLGAUS char(1))")}});
  // The table is made with its letterhead column, so the step marks step 27 as done as well; its
  // own marker comes last.
  steps.push_back({21, "SCRIPT_AUSSTELLUNG",
                   {Probed(kAliasShow, "select * from AUSSTELLUNG", kAusstellungCreate),
                    Probed(kAliasShow, "select SCRIPT_BRIEFKOPF from KONDA4", "alter Table KONDA4 add (SCRIPT_BRIEFKOPF char(1))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_AUSSTELLUNG char(1))")}});
  steps.push_back({22, "SCRIPT_PVVHSS",
                   {Probed(kAliasShow, "select * from PRVORVERPFLICHTET", kPvvHssCreate),
                    Probed(kAliasShow, "select * from SONDERSCHAUEN", kSonderschauenCreate),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_PVVHSS char(1))")}});
  steps.push_back({23, "SCRIPT_PRBRASSEN",
                   {Probed(kAliasShow, "select * from PRBRASSEN", kPrbRassenCreate),
                    Probed(kAliasShow, "select * from PRBRASSENTEMP", kPrbRassenTempCreate),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_PRBRASSEN char(1))")}});
  // An older PRVERPFLICHTET of another layout is replaced.
  steps.push_back({24, "SCRIPT_VPF_FALSCH",
                   {Probed(kAliasShow, "select PRV_PRID from PRVERPFLICHTET", "drop table PRVERPFLICHTET"),
                    Probed(kAliasShow, "select PRV_PRID from PRVERPFLICHTET", kVpflCreate),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_VPF_FALSCH char(1))")}});
  steps.push_back({25, "SCRIPT_LAND",
                   {Probed(ADR, "select * from LAND", kLandCreate), Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_LAND char(1))")}});
  steps.push_back({26, "SCRIPT_ABWREIHENFOLGE",
                   {Probed(kAliasShow, "select ABWREIHENFOLGE from ABWPREISGELD",
                           "alter Table ABWPREISGELD add (ABWREIHENFOLGE integer)"),
                    Try(kAliasShow, "alter Table KONDA4 add (SCRIPT_ABWREIHENFOLGE char(1))")}});
  steps.push_back({27, "SCRIPT_BRIEFKOPF",
                   {Probed(kAliasShow, "select AUS_BRIEFKOPF from AUSSTELLUNG", "alter Table AUSSTELLUNG add (AUS_BRIEFKOPF blob)"),
                    Try(kAliasShow, "alter Table KONDA4 add (SCRIPT_BRIEFKOPF char(1))")}});
  steps.push_back({28, "SCRIPT_VORNAME",
                   {Probed(kAliasShow, "select VORNAME from AUSKOPF", "alter Table AUSKOPF add (VORNAME varchar(30))"),
                    Probed(kAliasShow, "select TITEL from AUSKOPF", "alter Table AUSKOPF add (TITEL varchar(15))"),
                    Probed(kAliasShow, "select VORNAME from AUSPOS", "alter Table AUSPOS add (VORNAME varchar(30))"),
                    Try(kAliasShow, "alter Table KONDA4 add (SCRIPT_VORNAME char(1))")}});
  steps.push_back({29, "SCRIPT_EMAILBETRNACHR",
                   {Probed(kAliasShow, "select * from EMAIL", kEmailBetrNachrCreate), Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_EMAILBETRNACHR char(1))")}});
  // The mixing writes five-digit positions in classes of more than 999 animals; the widening
  // keeps every value, so running it again on a file that has it changes nothing.
  steps.push_back({32, "SCRIPT_KEY2FOLGE6",
                   {Run(kAliasShow, "alter Table AUSPOS modify (KEY2_FOLGE varchar(6))"),
                    Run(kAliasShow, "alter Table KONDA4 add (SCRIPT_KEY2FOLGE6 char(1))")}});
  return steps;
}

bool HasColumn(const std::vector<TColumnInfo>& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(), [&](const TColumnInfo& c) { return SameSqlName(c.name, name); });
}

int ColumnSize(const std::vector<TColumnInfo>& columns, const std::string& name) {
  for (const TColumnInfo& c : columns)
    if (SameSqlName(c.name, name)) return c.size;
  return 0;
}

// Carries the step that failed out of its statements: the connection whose file it changed,
// what failed (German) and the engine's reason.
struct TStepFailure {
  const TUpgradeStep* step;
  std::string alias;
  std::string what;
  std::string reason;
};

// The first words of a statement: each in upper case, or as written up to a "(" for a name.
class TLeadingWords {
 public:
  explicit TLeadingWords(const std::string& sql) {
    std::istringstream in(sql);
    for (std::string word; words_.size() < 8 && in >> word;) words_.push_back(word);
  }
  std::string Word(std::size_t i) const {
    std::string w = i < words_.size() ? words_[i] : std::string();
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
  }
  std::string Name(std::size_t i) const {
    const std::string w = i < words_.size() ? words_[i] : std::string();
    return w.substr(0, w.find('('));
  }

 private:
  std::vector<std::string> words_;
};

// What a failed statement of the upgrade did not do, in German: "Die Tabelle T konnte nicht
// geändert werden" for ALTER TABLE T, and so on for CREATE and DROP TABLE, CREATE INDEX and UPDATE.
std::string FailedStatementText(const std::string& sql) {
  const TLeadingWords words(sql);
  const auto word = [&](std::size_t i) { return words.Word(i); };
  const auto name = [&](std::size_t i) { return words.Name(i); };
  if (word(0) == "ALTER" && word(1) == "TABLE") return "Die Tabelle " + name(2) + " konnte nicht geändert werden";
  if (word(0) == "CREATE" && word(1) == "TABLE") return "Die Tabelle " + name(2) + " konnte nicht angelegt werden";
  if (word(0) == "DROP" && word(1) == "TABLE") return "Die Tabelle " + name(2) + " konnte nicht gelöscht werden";
  if (word(0) == "CREATE" && word(1) == "INDEX") {
    const std::size_t at = word(2) == "IF" ? 5 : 2;  // IF NOT EXISTS
    return "Der Index " + name(at) + " der Tabelle " + name(at + 2) + " konnte nicht angelegt werden";
  }
  if (word(0) == "UPDATE") return "Die Datensätze der Tabelle " + name(1) + " konnten nicht geändert werden";
  return "Die Anweisung \"" + sql.substr(0, sql.find('\n')) + "\" konnte nicht ausgeführt werden";
}

// The table that a statement of `kind` ("CREATE" or "DROP") TABLE names; empty for any other.
std::string TableOf(const char* kind, const std::string& sql) {
  const TLeadingWords words(sql);
  return words.Word(0) == kind && words.Word(1) == "TABLE" ? words.Name(2) : std::string();
}

// The tables of each file's base layout, which every version of the file had.
const std::vector<std::string>& BaseTables(const std::string& alias) {
  static const std::vector<std::string> show = {
      "AUSKOPF", "AUSPOS", "AUSMSTR", "KONDA1", "KONDA2", "KONDA3", "KONDA4", "ABTEILUNG", "VEREINE", "PREINT",
      "PROHNEAUFTRAG", "INHALTVERZ", "ADRAUFKLFORMAT", "VERKTIERE", "PUNKTE", "MSTRGRUPPE"};
  static const std::vector<std::string> addresses = {"ADRESSE"};
  static const std::vector<std::string> breeds = {"GRUPPE", "RASSE", "FARBE"};
  static const std::vector<std::string> none;
  return alias == kAliasShow ? show : alias == ADR ? addresses : alias == RAS ? breeds : none;
}

// Adds the tables that the step makes in the file of `alias`.
void AddCreatedTables(const TUpgradeStep& step, const std::string& alias, std::vector<std::string>& tables) {
  for (const TUpgradeAction& action : step.actions)
    if (const std::string table = TableOf("CREATE", action.sql);
        action.alias == alias && !table.empty() && std::find(tables.begin(), tables.end(), table) == tables.end())
      tables.push_back(table);
}

// Removes the tables that the step drops (to make them again in another layout) in the file of
// `alias`: until the step is done, a run that stopped after the drop leaves them missing.
void RemoveDroppedTables(const TUpgradeStep& step, const std::string& alias, std::vector<std::string>& tables) {
  for (const TUpgradeAction& action : step.actions)
    if (action.alias == alias) {
      const std::string table = TableOf("DROP", action.sql);
      tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
    }
}

// The conversion runs as code of its own (ConvertAddressBook); its one action here is the table it
// makes last, which marks it as done.
const TUpgradeStep kAddressConversion{kAddressConversionStep, "KONST", {Run(ADR, kKonstCreate)}};

}  // namespace

const std::vector<TUpgradeStep>& ShowUpgradeSteps() {
  static const std::vector<TUpgradeStep> steps = BuildShowSteps();
  return steps;
}

const TUpgradeStep& AddressEmailStep() {
  static const TUpgradeStep step{31, "SCRIPT_EMAILTABELLE",
                                 {Probed(ADR, "select * from EMAIL", kEmailCreateAdr),
                                  Run(ADR, "alter Table KONST add (SCRIPT_EMAILTABELLE char(1))")}};
  return step;
}

bool SameSqlName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> TablesBeforeUpgrade(const std::string& alias, const std::vector<TColumnInfo>& konda4,
                                             const std::optional<std::vector<TColumnInfo>>& konst) {
  std::vector<std::string> tables = BaseTables(alias);
  for (const TUpgradeStep& step : ShowUpgradeSteps())
    if (alias == ADR ? konst && step.number < kAddressConversionStep : HasColumn(konda4, step.marker))
      AddCreatedTables(step, alias, tables);
  for (const TUpgradeStep& step : ShowUpgradeSteps())
    if (!HasColumn(konda4, step.marker)) RemoveDroppedTables(step, alias, tables);
  if (konst && HasColumn(*konst, AddressEmailStep().marker)) AddCreatedTables(AddressEmailStep(), alias, tables);
  if (konst) AddCreatedTables(kAddressConversion, alias, tables);
  return tables;
}

std::vector<std::string> TablesAfterUpgrade(const std::string& alias) {
  std::vector<std::string> tables = BaseTables(alias);
  for (const TUpgradeStep& step : ShowUpgradeSteps()) AddCreatedTables(step, alias, tables);
  AddCreatedTables(kAddressConversion, alias, tables);
  AddCreatedTables(AddressEmailStep(), alias, tables);
  return tables;
}

std::string TUpgradeResult::Message() const {
  if (ok) return {};
  return "Die Aktualisierung der Datenbank " + file + " wurde bei Schritt " + std::to_string(failed_step) + " (" +
         marker + ") abgebrochen:\n" + what + "." + (reason.empty() ? "" : "\nMeldung der Datenbank: " + reason) +
         "\nDie bis dahin abgeschlossenen Schritte bleiben erhalten; beim nächsten Start wird die "
         "Aktualisierung mit diesem Schritt fortgesetzt.";
}

TNameSplit SplitName(const std::string& whole) {
  const std::size_t blank = whole.find(' ');
  if (blank == std::string::npos) return {whole, {}};
  return {whole.substr(0, blank), whole.substr(blank + 1)};
}

void TSchemaUpgrade::RunStep(const TUpgradeStep& step, const char* only_alias) {
  for (const TUpgradeAction& action : step.actions) {
    if (only_alias && action.alias != std::string_view(only_alias)) continue;
    if (action.probe && executor_.Probe(action.alias, action.probe)) continue;
    try {
      executor_.Execute(action.alias, action.sql);
    } catch (const std::exception& error) {
      if (action.ignore_failure) continue;
      throw TStepFailure{&step, action.alias, FailedStatementText(action.sql), error.what()};
    }
  }
}

void TSchemaUpgrade::ConvertAddressBook() {
  auto columns = [&] {
    auto found = executor_.Columns(ADR, "ADRESSE");
    if (!found) throw TStepFailure{&kAddressConversion, ADR, "Die Tabelle ADRESSE kann nicht geöffnet werden", ""};
    return *found;
  };
  auto run = [&](const std::string& sql, const TSqlParams& params = {}) {
    try {
      executor_.Execute(ADR, sql, params);
    } catch (const std::exception& error) {
      throw TStepFailure{&kAddressConversion, ADR, FailedStatementText(sql), error.what()};
    }
  };
  struct TWaitScope {
    TUpgradeHooks& hooks;
    explicit TWaitScope(TUpgradeHooks& h) : hooks(h) { hooks.ShowWait(); }
    ~TWaitScope() { hooks.CloseWait(); }
  } wait(hooks_);

  // Without its copy the conversion does not begin.
  try {
    hooks_.KeepAddressCopy();
  } catch (const std::exception& error) {
    throw TStepFailure{&kAddressConversion, ADR, "Die Kopie der Adressen vor ihrer Umstellung konnte nicht angelegt werden",
                       error.what()};
  }
  std::vector<TColumnInfo> cols = columns();
  if (!HasColumn(cols, "VORNAME")) run("alter Table ADRESSE add (VORNAME varchar(30))");
  if (!HasColumn(cols, "TITEL")) run("alter Table ADRESSE add (TITEL varchar(15))");

  // The street is widened through STRASSE30; which of the four moves is due follows from the
  // columns there are, so a conversion that stopped between two of them goes on where it stopped.
  cols = columns();
  const bool narrow = HasColumn(cols, "STRASSE") && ColumnSize(cols, "STRASSE") < 50;
  if (narrow && !HasColumn(cols, "STRASSE30")) {
    run("alter Table ADRESSE add (STRASSE30 varchar(30))");
    cols = columns();
  }
  if (narrow && HasColumn(cols, "STRASSE30")) {
    run("update ADRESSE set STRASSE30 = STRASSE");
    run("alter Table ADRESSE drop STRASSE");
    cols = columns();
  }
  if (HasColumn(cols, "STRASSE30") && !HasColumn(cols, "STRASSE")) {
    run("alter Table ADRESSE add (STRASSE varchar(50))");
    cols = columns();
  }
  if (HasColumn(cols, "STRASSE30") && HasColumn(cols, "STRASSE")) {
    run("update ADRESSE set STRASSE = STRASSE30");
    run("alter Table ADRESSE drop STRASSE30");
  }

  // The name split, in one transaction. A row whose first name is set has been split already
  // (or written since with a first name), so a second run leaves it alone.
  std::vector<TSqlRow> rows;
  try {
    rows = executor_.Query(ADR, "select ID, NAME, VORNAME from ADRESSE");
    TTransactionGuard transaction(executor_, ADR);
    for (const TSqlRow& row : rows) {
      if (row.size() < 3 || !row[2].empty()) continue;
      const TNameSplit split = SplitName(row[1]);
      if (split.name == row[1]) continue;
      executor_.Execute(ADR, "update ADRESSE set NAME = :paname, VORNAME = :pavorname where ID = :paid",
                        {{"paname", split.name}, {"pavorname", split.vorname}, {"paid", row[0]}});
    }
    transaction.Commit();
  } catch (const TStepFailure&) {
    throw;
  } catch (const std::exception& error) {
    throw TStepFailure{&kAddressConversion, ADR, "Die Namen der Adressen konnten nicht in Name und Vorname geteilt werden",
                       error.what()};
  }
  run("create index if not exists ADRESSE_NAME_VORNAME on ADRESSE (NAME, VORNAME)");
  run(kKonstCreate);
  try {
    hooks_.DropAddressCopy();
  } catch (const std::exception&) {
    // The conversion is complete; a copy left behind costs only disk space.
  }
}

TUpgradeResult TSchemaUpgrade::Run() {
  rtl::ForceDirectories(rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr"));
  try {
    // The markers are read once: a marker that a step adds counts as missing for a later step.
    const std::vector<TColumnInfo> markers = executor_.Columns(kAliasShow, "KONDA4").value_or(std::vector<TColumnInfo>{});
    const auto konst = executor_.Columns(ADR, "KONST");
    for (const TUpgradeStep& step : ShowUpgradeSteps())
      if (!HasColumn(markers, step.marker))
        RunStep(step);
      else if (!konst)
        RunStep(step, ADR);  // an address book older than the show: it gains what the step made in it
    if (!konst) ConvertAddressBook();
    if (!konst || !HasColumn(*konst, AddressEmailStep().marker)) RunStep(AddressEmailStep());
  } catch (const TStepFailure& failure) {
    return {false, failure.step->number, failure.step->marker, hooks_.FilePath(failure.alias), failure.what,
            failure.reason};
  }
  return {};
}

}  // namespace kw
