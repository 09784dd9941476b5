// File operations of the program and the installer on native paths (map the program's Windows
// paths with MapPath first). They answer as their Win32/Delphi counterparts did: a bool for
// "did it work" (errno then says why) or -1 / an empty answer for "no such file"; only
// ForceDirectories raises, as Delphi's did, on an empty name.
//
// Windows attributes have no direct Linux form; they are read and written as follows:
// read-only  = no write permission bit (owner, group or other) is set
// hidden     = the name begins with '.'
// directory  = the path is a directory
// normal     = a file with none of the above
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The system's text for an errno value.
std::string SysErrorMessage(int error_code);

// Raises EOSError with "<context>: <system text>" and the error code.
[[noreturn]] void RaiseOSError(const std::string& context, int error_code);

bool FileExists(const std::string& path);       // an existing file that is not a directory
bool DirectoryExists(const std::string& path);  // an existing directory

// Creates the folder and every missing parent. True when the folder exists afterwards.
// Raises EOSError for an empty name.
bool ForceDirectories(const std::string& path);

// Copies the file's bytes, permission bits and modification time. The copy is written under a
// temporary name in the target folder, flushed and then renamed into place, so the target is
// either the old file or the complete copy. With fail_if_exists, an existing target is an error
// (EEXIST); without, an existing target is replaced unless it is read-only (EACCES).
bool CopyFile(const std::string& source, const std::string& target, bool fail_if_exists);

// Writes `bytes` under a temporary name beside the native `path`, flushed, and renames it over
// the file, so a failure leaves the previous file whole. Raises EOSError "Datei <shown_name>
// kann nicht erstellt werden" with the system's error code.
void WriteFileReplacing(const std::string& path, std::string_view bytes, const std::string& shown_name);

// Deletes a file; fails for a directory and for a read-only file (EACCES), as on Windows.
bool DeleteFile(const std::string& path);

// Renames a file or folder; fails when the new name exists (EEXIST).
bool RenameFile(const std::string& old_name, const std::string& new_name);

// Removes an empty folder.
bool RemoveDir(const std::string& path);

constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
constexpr std::uint32_t kFileAttributeHidden = 0x02;
constexpr std::uint32_t kFileAttributeDirectory = 0x10;
constexpr std::uint32_t kFileAttributeNormal = 0x80;
constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// The attributes of an existing file or folder, or kInvalidFileAttributes.
std::uint32_t GetFileAttributes(const std::string& path);
// Sets or clears read-only on a file (clearing gives the owner write permission back). On a
// folder it changes nothing, and the other attributes cannot be set and are ignored, as
// Windows ignores the directory bit.
bool SetFileAttributes(const std::string& path, std::uint32_t attributes);

// Size in bytes of an existing file, or -1.
std::int64_t FileSize(const std::string& path);

// Last modification time of an existing file or folder.
std::optional<std::chrono::system_clock::time_point> FileAge(const std::string& path);

struct FoundFile {
  std::string name;  // the entry's name, without the folder
  std::uint32_t attributes = 0;
  std::int64_t size = 0;
  std::chrono::system_clock::time_point modified;
};

// The entries of `folder` whose names match `pattern` ignoring case, sorted by name; "." and
// ".." are never listed. Wildcards as on Windows: '*' any run of characters, '?' one character;
// "*.*" matches every name, also one without a dot, and a pattern ending in "." matches names
// without an extension ("*." lists the files that have none). A missing folder gives no entries.
std::vector<FoundFile> FindFiles(const std::string& folder, std::string_view pattern);

// True when `name` matches the Windows wildcard `pattern` (rules as for FindFiles).
bool MatchesMask(std::string_view name, std::string_view pattern);

}  // namespace rtl
