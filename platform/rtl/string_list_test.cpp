#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace rtl {
namespace {

std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

TStringList ListOf(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

void ExpectListError(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(StringListTest, AddInsertDeleteAndIndexErrors) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("d"), 1);
  list.Insert(0, "a");
  list.Insert(2, "c");
  list.Insert(4, "e");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  list.Delete(1);
  list.SetStrings(0, "A");
  list.Exchange(0, 3);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"e", "c", "d", "A"}));

  ExpectListError([&] { list.Strings(4); }, "Listenindex überschreitet das Maximum (4)");
  ExpectListError([&] { list.Strings(-1); }, "Listenindex überschreitet das Maximum (-1)");
  ExpectListError([&] { list.Delete(7); }, "Listenindex überschreitet das Maximum (7)");
  ExpectListError([&] { list.Insert(5, "x"); }, "Listenindex überschreitet das Maximum (5)");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  ExpectListError([&] { list.Strings(0); }, "Listenindex überschreitet das Maximum (0)");
}

TEST(StringListTest, TextJoinsWithCrLfAndSplitsAnyLineEnd) {
  TStringList list = ListOf({"eins", "", "drei"});
  EXPECT_EQ(list.Text(), "eins\r\n\r\ndrei\r\n");
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"\n\n", {"", ""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
}

TEST(StringListTest, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList list = ListOf({"Meier", "Müller", "Schulze"});
  EXPECT_EQ(list.IndexOf("MÜLLER"), 1);
  EXPECT_EQ(list.IndexOf("schulze"), 2);
  EXPECT_EQ(list.IndexOf("Mueller"), -1);
  EXPECT_EQ(list.IndexOf("Müll"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("MÜLLER"), -1);
  EXPECT_EQ(list.IndexOf("Müller"), 1);
}

TEST(StringListTest, SortUsesGermanCollation) {
  TStringList list = ListOf({"Zebra", "äpfel", "Apfel", "banane", "Ofen", "Öl"});
  list.Sort();
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Apfel", "äpfel", "banane", "Ofen", "Öl", "Zebra"}));
}

TEST(StringListTest, SortedListKeepsOrderAndAppliesDuplicateRule) {
  TStringList list = ListOf({"Huhn", "Ente", "Taube"});
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Ente", "Huhn", "Taube"}));
  EXPECT_EQ(list.Add("Gans"), 1);
  EXPECT_EQ(list.Add("Zwerghuhn"), 4);
  EXPECT_EQ(list.IndexOf("taube"), 3);
  EXPECT_EQ(list.IndexOf("Pute"), -1);
  int index = -1;
  EXPECT_FALSE(list.Find("Pute", index));
  EXPECT_EQ(index, 3);

  // dupIgnore (the default): the existing line's index, nothing added.
  EXPECT_EQ(list.Add("HUHN"), 2);
  EXPECT_EQ(list.Count(), 5);
  list.SetDuplicates(dupError);
  ExpectListError([&] { list.Add("huhn"); }, "Stringliste erlaubt keine Duplikate");
  EXPECT_EQ(list.Count(), 5);
  list.SetDuplicates(dupAccept);
  list.Add("Huhn");
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list[2], "Huhn");
  EXPECT_EQ(list[3], "Huhn");

  ExpectListError([&] { list.Insert(0, "Aal"); }, "Operation bei sortierten Stringlisten nicht erlaubt");
  ExpectListError([&] { list.SetStrings(0, "Aal"); }, "Operation bei sortierten Stringlisten nicht erlaubt");

  // Case-sensitive, "huhn" and "Huhn" are two lines; lower case sorts first.
  list.SetDuplicates(dupIgnore);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.Add("huhn"), 2);
  EXPECT_EQ(list.Count(), 7);

  // Text set on a sorted list is sorted; a refused duplicate leaves the list as it was.
  list.SetCaseSensitive(false);
  list.SetDuplicates(dupError);
  ExpectListError([&] { list.SetText("Aal\r\nBarsch\r\naal\r\n"); }, "Stringliste erlaubt keine Duplikate");
  EXPECT_EQ(list.Count(), 7);
  list.SetText("Barsch\nAal");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Aal", "Barsch"}));
}

TEST(StringListTest, NamesAndValues) {
  TStringList list = ListOf({"Server=smtp.example.org", "Port=587", "ohne Gleichheitszeichen", "Leer="});
  EXPECT_EQ(list.Names(0), "Server");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(1), "587");
  EXPECT_EQ(list.Values("port"), "587");
  EXPECT_EQ(list.Values("Leer"), "");
  EXPECT_EQ(list.Values("Fehlt"), "");
  EXPECT_EQ(list.IndexOfName("SERVER"), 0);
  list.SetValue("Port", "465");
  list.SetValue("Benutzer", "ausstellung");
  list.SetValue("Server", "");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Port=465", "ohne Gleichheitszeichen", "Leer=",
                                                   "Benutzer=ausstellung"}));
}

class StringListFileTest : public ::testing::Test {
 protected:
  std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  kwtest::ScopedTempFolder folder_{"kw_string_list_"};
  std::string dir_ = folder_.Path();
};

TEST_F(StringListFileTest, SavesAndLoadsCp1252WithCrLf) {
  const std::string path = dir_ + "/Meldedaten.txt";
  TStringList list = ListOf({"Müller;Straße 5", "€ 12,50", "Łódź"});
  list.SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), "M\xFCller;Stra\xDF" "e 5\r\n\x80 12,50\r\n?\xF3" "d?\r\n");

  TStringList loaded;
  loaded.Add("alt");
  loaded.LoadFromFile(path);
  EXPECT_EQ(Lines(loaded), (std::vector<std::string>{"Müller;Straße 5", "€ 12,50", "?ód?"}));

  // Saving over an existing file replaces it whole and leaves nothing beside it.
  ListOf({"neu"}).SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), "neu\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(StringListFileTest, WindowsNamesAreMappedBelowTheDriveRoot) {
  kwtest::ScopedEnvironmentVariable root("KAMMWERK_ROOT", dir_);
  ListOf({"Liste"}).SaveToFile("C:\\Liste.txt");
  EXPECT_EQ(ReadBytes(dir_ + "/Liste.txt"), "Liste\r\n");
  TStringList loaded;
  loaded.LoadFromFile("c:\\LISTE.TXT");
  EXPECT_EQ(Lines(loaded), (std::vector<std::string>{"Liste"}));
}

TEST_F(StringListFileTest, FileErrorsNameTheFile) {
  TStringList list = ListOf({"a"});
  const std::string missing = dir_ + "/fehlt.txt";
  try {
    list.LoadFromFile(missing);
    ADD_FAILURE();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Datei " + missing + " kann nicht geöffnet werden");
  }
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a"})) << "a failed load keeps the list";
  const std::string no_folder = dir_ + "/kein/Ordner.txt";
  try {
    list.SaveToFile(no_folder);
    ADD_FAILURE();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Datei " + no_folder + " kann nicht erstellt werden");
  }
}

}  // namespace
}  // namespace rtl
