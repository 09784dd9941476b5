/*
 * Turns a show's name into a folder directly inside the archive root and copies files with a check
 * of the result. A name passes ShowNameProblem as text first; only then does ArchiveFolder join it
 * to the root, resolve links and test the place with IsInsideArchive. On the copying side,
 * CopyOrdinaryFiles lists a folder, writes each file and has VerifyCopy compare both sides through
 * CheckFile. Reasons are collected as German text, where an empty text means success.
 */
#include "app/core/show_folder_rules.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed: toupper is undefined for negative values, which the bytes
  // of an umlaut can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "aux .doc" is cut at the first dot to "AUX ", loses its blank and matches AUX. "CONSOLE" and
// "COM0" do not match, the latter because the digit must be 1 to 9.
bool IsDeviceName(const std::string& name) {
  // The device names count with any extension ("NUL.txt") and with trailing blanks before it.
  std::string stem = Upper(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

std::filesystem::path Canonical(const std::filesystem::path& path) {
  std::error_code error;
  // The weak form resolves the part of the path that exists and keeps the rest, so a folder not
  // created yet can be checked too.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

}  // namespace

std::string ShowNameProblem(const std::string& name) {
  // This test must stay first: front() and back() below are undefined on an empty name.
  if (name.empty()) return "Die Ausstellung hat keinen Namen.";
  if (name == "." || name == "..") return "\"" + name + "\" kann kein Ordnername sein.";
  if (name.front() == '.' || name.back() == '.' || name.front() == ' ' || name.back() == ' ')
    return "Der Name darf nicht mit einem Punkt oder Leerzeichen beginnen oder enden.";
  // The bytes are taken unsigned so that those of UTF-8 letters, 0x80 and above, pass; as signed
  // values they would fall below 0x20, and "Köln" would be refused as holding a control character.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "Der Name enthält ein Steuerzeichen.";
    if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("Das Zeichen ") + static_cast<char>(c) + " ist in einem Ordnernamen nicht erlaubt.";
  }
  if (IsDeviceName(name)) return "\"" + name + "\" ist ein Gerätename und kann kein Ordnername sein.";
  return {};
}

bool IsInsideArchive(const std::string& native_folder) {
  const std::filesystem::path root = Canonical(rtl::MapPath(kArchiveRoot));
  const std::filesystem::path folder = Canonical(native_folder);
  // Comparing the parent refuses the root itself as well as deeper folders: for "a/b" the parent
  // is "a", not the root.
  return folder.parent_path() == root && folder.filename() != "." && folder.filename() != "..";
}

std::optional<std::string> ArchiveFolder(const std::string& name, std::string* problem) {
  std::string why = ShowNameProblem(name);
  if (why.empty()) {
    const std::string folder = Canonical(std::filesystem::path(rtl::MapPath(kArchiveRoot)) / name).string();
    // A name that is fine as text can still be a link inside the root that leads elsewhere. The
    // folder is canonical by now, so such a link shows its real parent here.
    if (IsInsideArchive(folder)) return folder;
    why = "Der Ordner der Ausstellung läge nicht im Ordner \"Ausgelagert\".";
  }
  if (problem) *problem = why;
  return std::nullopt;
}

TFileCheck CheckFile(const std::string& native_path) {
  std::ifstream in(native_path, std::ios::binary);
  TFileCheck check;
  if (!in) return check;
  std::array<char, 1 << 16> buffer;
  // crc32 with a null buffer gives the start value; each block then continues from the previous
  // result.
  uLong crc = crc32(0L, Z_NULL, 0);
  std::int64_t size = 0;
  while (in) {
    in.read(buffer.data(), buffer.size());
    // The last read usually comes up short and puts the stream in a failed state, but its bytes
    // count. A file of 15 bytes gives one block of 15, then the loop ends.
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    size += got;
  }
  // A read error leaves the size at -1, so a half-read file is not mistaken for a short one. An
  // empty file gives size 0.
  if (in.bad()) return check;
  check.size = size;
  check.crc32 = static_cast<std::uint32_t>(crc);
  return check;
}

bool VerifyCopy(const std::string& source, const std::string& copy, std::string* problem) {
  const TFileCheck a = CheckFile(source);
  const TFileCheck b = CheckFile(copy);
  std::string why;
  // Unreadable files are sorted out before the comparison; two missing files would otherwise both
  // have size -1 and checksum 0 and count as equal.
  if (a.size < 0)
    why = "Die Datei " + source + " kann nicht gelesen werden.";
  else if (b.size < 0)
    why = "Die Kopie " + copy + " fehlt oder kann nicht gelesen werden.";
  else if (a.size != b.size)
    why = "Die Kopie " + copy + " ist " + std::to_string(b.size) + " Bytes groß, das Original " +
          std::to_string(a.size) + " Bytes.";
  else if (a.crc32 != b.crc32)
    why = "Der Inhalt der Kopie " + copy + " weicht vom Original ab (Prüfsumme).";
  if (why.empty()) return true;
  if (problem) *problem = why;
  return false;
}

std::optional<std::vector<std::string>> OrdinaryFiles(const std::string& native_folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(native_folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    std::error_code ignored;
    // is_regular_file follows links, so a link to a file has to be excluded separately. An entry
    // whose kind cannot be determined is left out.
    if (it->is_regular_file(ignored) && !it->is_symlink(ignored)) names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting makes the order of copies and messages repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string CopyOrdinaryFiles(const std::string& from, const std::string& to) {
  std::error_code error;
  if (!std::filesystem::exists(from, error)) return {};
  const auto names = OrdinaryFiles(from);
  if (!names) return "Der Ordner " + from + " kann nicht gelesen werden.\n";
  std::string problems;
  for (const std::string& name : *names) {
    const std::string source = (std::filesystem::path(from) / name).string();
    const std::string target = (std::filesystem::path(to) / name).string();
    // Written afresh and renamed into place: the copy takes the mode of a file the user creates
    // (not the source's, which may be read-only), and replaces a read-only file of the same name.
    std::string why;
    // A failure becomes one line of the answer and the loop goes on, so one bad file does not hold
    // up the others.
    try {
      std::ifstream in(source, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!in) throw std::runtime_error("nicht lesbar");
      rtl::WriteFileReplacing(target, bytes, target);
    } catch (const std::exception& failure) {
      why = "Die Datei " + source + " kann nicht kopiert werden: " + failure.what();
    }
    // VerifyCopy leaves `why` untouched on success, so it stays empty exactly when the copy
    // matches.
    if (why.empty()) VerifyCopy(source, target, &why);
    if (!why.empty()) problems += why + "\n";
  }
  return problems;
}

}  // namespace kw
