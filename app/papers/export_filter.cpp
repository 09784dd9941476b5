/*
 * Splits a typed line into tokens and judges it token by token; the line itself is neither parsed
 * into a tree nor rewritten. WhereRefusal and OrderRefusal both start from Tokens, where no vector
 * at all means an open quote or a character that is not allowed, and an empty vector means a blank
 * line, which is accepted. A refusal comes back as the German sentence to show, and std::nullopt
 * means accepted.
 */
#include "app/papers/export_filter.h"

#include <algorithm>
#include <cctype>

namespace kw {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsColumn(const std::string& word, const std::vector<std::string>& columns) {
  const std::string upper = Upper(word);
  return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return Upper(c) == upper; });
}

// The cast is needed because std::isalnum is undefined for a negative char, which a byte of an
// umlaut can be.
bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The words of a text (identifiers, numbers, quoted texts and signs), or nothing when a quote
// is not closed or a character is not allowed.
std::optional<std::vector<std::string>> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'') {
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= text.size()) return std::nullopt;
        if (text[j] == '\'') {
          // A doubled quote stays inside the text, so 'O''Neil; --' is one token and its ";" and
          // "--" never reach the tests for signs below.
          if (j + 1 < text.size() && text[j + 1] == '\'') {
            ++j;
            continue;
          }
          break;
        }
      }
      tokens.push_back(text.substr(i, j + 1 - i));
      i = j + 1;
    } else if (WordChar(c) || static_cast<unsigned char>(c) >= 0x80) {
      // Dots stay within the word: 1.5 is one token, and so is a name with a table prefix, which
      // IsColumn then compares as a whole.
      std::size_t j = i;
      while (j < text.size() && (WordChar(text[j]) || text[j] == '.' || static_cast<unsigned char>(text[j]) >= 0x80)) ++j;
      tokens.push_back(text.substr(i, j - i));
      i = j;
    } else if ((c == '<' || c == '>') && i + 1 < text.size() && (text[i + 1] == '=' || text[i + 1] == '>')) {
      tokens.push_back(text.substr(i, 2));
      i += 2;
    } else if (std::string_view("=<>()+*,").find(c) != std::string_view::npos) {
      tokens.push_back(std::string(1, c));
      ++i;
    } else if (c == '-' && !(i + 1 < text.size() && text[i + 1] == '-')) {
      tokens.push_back("-");
      ++i;
    } else {
      return std::nullopt;  // ";", comment marks and anything else
    }
  }
  return tokens;
}

bool Number(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

}  // namespace

std::optional<std::string> WhereRefusal(const std::string& where, const std::vector<std::string>& columns) {
  const auto tokens = Tokens(where);
  if (!tokens) return "die where-Zeile enthält unzulässige Zeichen";
  if (tokens->empty()) return std::nullopt;
  if (Upper(tokens->front()) != "WHERE" || tokens->size() < 2) return "die where-Zeile muss mit where beginnen";
  static const char* kWords[] = {"AND", "OR", "NOT", "LIKE", "IN", "BETWEEN", "IS", "NULL"};
  int depth = 0;
  for (std::size_t i = 1; i < tokens->size(); ++i) {
    const std::string& t = (*tokens)[i];
    if (t == "(") ++depth;
    // Testing at each bracket refuses ")" before its "(", as in ") PLZ = 1 (", which a count taken
    // only at the end would find balanced.
    if (t == ")" && --depth < 0) return "die Klammern der where-Zeile stimmen nicht";
    if (t.front() == '\'' || Number(t) || !WordChar(t.front())) continue;
    if (IsColumn(t, columns)) continue;
    if (std::find(std::begin(kWords), std::end(kWords), Upper(t)) != std::end(kWords)) continue;
    // Words such as union or select end here when they are neither a column nor in kWords.
    return "die where-Zeile kennt \"" + t + "\" nicht";
  }
  if (depth != 0) return "die Klammern der where-Zeile stimmen nicht";
  return std::nullopt;
}

std::optional<std::string> OrderRefusal(const std::string& order, const std::vector<std::string>& columns) {
  const auto tokens = Tokens(order);
  if (!tokens) return "die order by-Zeile enthält unzulässige Zeichen";
  if (tokens->empty()) return std::nullopt;
  // The size is tested first, so both indexes exist when they are read.
  if (tokens->size() < 3 || Upper((*tokens)[0]) != "ORDER" || Upper((*tokens)[1]) != "BY")
    return "die order by-Zeile muss mit order by beginnen";
  // True at the start and after a comma. In "order by NAME desc, AUSNR" it goes false at NAME,
  // stays false at desc, true at the comma and false at AUSNR; a trailing comma leaves it true and
  // is refused after the loop.
  bool want_column = true;
  for (std::size_t i = 2; i < tokens->size(); ++i) {
    const std::string& t = (*tokens)[i];
    if (want_column) {
      if (!IsColumn(t, columns)) return "die order by-Zeile kennt \"" + t + "\" nicht";
      want_column = false;
    } else if (t == ",") {
      want_column = true;
    } else if (Upper(t) != "ASC" && Upper(t) != "DESC") {
      return "die order by-Zeile kennt \"" + t + "\" nicht";
    }
  }
  if (want_column) return "die order by-Zeile endet ohne Spalte";
  return std::nullopt;
}

}  // namespace kw
