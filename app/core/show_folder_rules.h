// Where a show's name becomes a folder name (archive, delete, restore), and how a copied file is
// checked. A name that could leave the archive folder or name a device is refused; a copy counts
// only when its size and checksum equal the source's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kw {

inline constexpr const char* kArchiveRoot = "C:\\ZRW\\Veradirad\\Ausgelagert";
// The working show's text blocks and pictures, and the empty show that a delete puts in place.
inline constexpr const char* kTemplatesFolder = "C:\\ZRW\\Veradirad\\Vorlagen";
inline constexpr const char* kEmptyShowFile = "C:\\ZRW\\Veradirad\\Inst\\Daten.vlt";
// The show file's name in the working folder and in an archive folder.
inline constexpr const char* kShowFileName = "Daten.vlt";

// Why `name` cannot be the name of a show's archive folder (German, for the message box); empty
// when it can. Refused: an empty name, "." and "..", a leading or trailing dot or blank, control
// characters, the characters Windows keeps out of file names (< > : " / \ | ? *) and the device
// names (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, also with an extension).
std::string ShowNameProblem(const std::string& name);

// The native path of the archive folder of the show `name`: the archive root joined with the
// name, canonicalised (symbolic links resolved) and required to lie directly inside the archive
// root. Nothing, with the reason in `problem`, when the name is refused or the folder would lie
// elsewhere.
std::optional<std::string> ArchiveFolder(const std::string& name, std::string* problem = nullptr);

// A native folder chosen for a restore must lie directly inside the archive root, too.
bool IsInsideArchive(const std::string& native_folder);

struct TFileCheck {
  std::int64_t size = -1;  // -1: the file cannot be read
  std::uint32_t crc32 = 0;
};
// Size and CRC-32 of a file's contents.
TFileCheck CheckFile(const std::string& native_path);

// True when `copy` holds exactly the bytes of `source` (size and checksum); otherwise false with
// a German reason in `problem`.
bool VerifyCopy(const std::string& source, const std::string& copy, std::string* problem = nullptr);

// The names of the ordinary files (no folders, no links) of a native folder, sorted; nothing when
// the folder cannot be listed.
std::optional<std::vector<std::string>> OrdinaryFiles(const std::string& native_folder);

// Copies the ordinary files of `from` into `to` (both native), replacing files of the same name
// (read-only ones too) and leaving other files of `to` as they are; each copy is verified and has
// the mode of a file the user creates, whatever the source's (a read-only archive's included). The German reasons of
// the files that failed, one a line; empty when every copy holds its source's bytes. A folder
// `from` that does not exist has nothing to copy.
std::string CopyOrdinaryFiles(const std::string& from, const std::string& to);

}  // namespace kw
