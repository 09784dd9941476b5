// The championship groups of the older breed championships: classes of breed and colour with
// enough animals and exhibitors form a group of their own, a breed's other colours one group
// together (MSTRGRUPPE); each championship entry (AUSMSTR) gets its group, its young animals'
// counts per grade and the points of its best five young animals; the result goes to a list and
// to the text file "Meister.txt".
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TChampionshipClass {
  int group_number = 0;  // MG_MSTRGRP
  std::string group, breed, colour;
  int animals = 0;
  int exhibitors = 0;
  std::string breed_text, colour_text;
};

// One animal of the class count, read in department, group, breed, colour and exhibitor order.
struct TClassAnimal {
  int ausnr = 0;
  std::string group, breed, colour;
};

// The classes of the animals, in the order met.
std::vector<TChampionshipClass> CountClasses(const std::vector<TClassAnimal>& animals);

// The stages of building the groups after the classes are counted, in their order.
enum class TGroupStage { kOneColour, kSeveralColours, kAssign };
using TGroupStageSink = std::function<void(TGroupStage)>;

// Numbers the classes (ordered by group, breed and colour): first every class of more than 7
// animals and more than 1 exhibitor gets a number of its own, then the remaining classes get one
// number per group and breed. Returns the classes in that order. `stage` hears each of the two
// numberings begin.
std::vector<TChampionshipClass> NumberGroups(std::vector<TChampionshipClass> classes, const TGroupStageSink& stage = {});

// The 16 counters of an entry, for 97 down to 90 each 1,0 and 0,1 (V10, V01, HV10 ... B9001).
using TYoungCounts = std::array<int, 16>;
const std::array<const char*, 16>& YoungCountColumns();

// The points of the best five young animals, which must hold both sexes: a fifth of the sex
// already present is skipped for the best of the other sex; without the other sex the best four;
// fewer than five animals all count.
int BestFive(const TYoungCounts& counts);

class TChampionshipGroups {
 public:
  explicit TChampionshipGroups(TSqlExecutor& executor) : executor_(executor) {}

  // "Gruppen ermitteln für Meisterschaft": replaces MSTRGRUPPE by the classes of the show and
  // their group numbers, and writes each entry's group, in one transaction of the show file.
  // Returns the classes written.
  // `progress` sees each class's texts, `stage` each later stage begin.
  std::vector<TChampionshipClass> BuildGroups(const std::function<void(const std::string&)>& progress = {},
                                              const TGroupStageSink& stage = {});
  // "Tabelle v bis b füllen und Punkte sammeln": each entry's counts and best five, in one
  // transaction. Returns the number of entries.
  int FillEntries(const std::function<void(int ausnr, int posnr)>& progress = {});
  // The lines of "Meister.txt" (entries with at least 472 points), without line ends.
  std::vector<std::string> TextFileLines() const;
  // Writes the lines in cp1252 with CRLF to `path`, whole or not at all (a temporary file beside
  // it is renamed over it). Raises rtl::Exception with the reason when it cannot.
  void WriteTextFile(const std::string& path) const;

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
