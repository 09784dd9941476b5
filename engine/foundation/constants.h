// Engine-wide constants, default settings and the few process-wide flags that several parts
// of the engine consult without a lock (they are set once or only ever switched on).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace krb {

// Byte and bit widths of the values in the engine's hash arrays.
inline constexpr std::int32_t HashKeySize = 4;
inline constexpr std::int32_t HashKeyBits = 32;
inline constexpr std::int32_t HashItemRefSize = 4;

// The engine's internal pseudo-session: database-wide files, structure changes and the saved
// forms of tables are written under it, never under a user's session.
inline constexpr std::int32_t SystemSessionID = -2;

// Pages a database file's cache keeps (64 MiB of 4 KiB pages): a show of 60,000 animals keeps its
// entries and their indexes cached, so that a read in the order of an index costs no file read
// per row; the cache fills only as pages are read.
inline constexpr std::int32_t PageCacheCapacity = 16384;
inline constexpr std::int32_t MemoryPageSize = 4096;
inline constexpr std::int32_t TemporaryPageSize = 4096;
inline constexpr std::int32_t DefaultMemoryTableAllocBy = 1000;
inline constexpr std::int32_t DefaultMaxSessionCount = 367;

// The stored DATE value that means null.
inline constexpr std::int32_t NullDate = INT32_MIN;

inline constexpr std::uint32_t NullValueHash = 0x73B58EAF;
inline constexpr std::uint32_t ValueHashStart = 0xDE3C6A08;
inline constexpr std::uint32_t RecordHashStart = 0xF37ADE3B;

inline constexpr std::string_view LF = "\n";
inline constexpr std::string_view CR = "\r";
inline constexpr std::string_view CRLF = "\r\n";
inline constexpr std::string_view TAB = "\t";

// The first four bytes of every database file.
inline constexpr std::array<std::uint8_t, 4> DatabaseSignature = {'K', 'R', 'S', '2'};

// Names of the page types, indexed by the page type id stored in a page.
inline constexpr std::int32_t PageTypeCount = 16;
extern const std::array<std::string_view, PageTypeCount> PageTypeNames;

// Pages of the temporary database kept in memory before pages go to a temporary stream;
// replaced at start-up from the free physical memory (InitializeMemoryManager).
extern std::atomic<std::int32_t> TempPageMemoryLimit;

// Set (never cleared) once a database passed its key check on open: from then on buffers
// that may hold deciphered data are zeroed before release and temporary files are enciphered.
extern std::atomic<bool> EncryptionUsed;
// Set by the dataset components when they are created by an owner in design state.
extern std::atomic<bool> DesignMode;

// The platform code of the operating system and whether it is of the NT family; byte-range
// locks take shared locks with the extended call only on NT. On Linux the locks always
// behave as on NT.
extern std::uint8_t OSPlatform;
extern bool IsWinNT;

// The platform code for a Windows version word's parts (non_nt: the flag of the older family).
std::uint8_t OSPlatformFromVersion(std::uint8_t major, std::uint8_t minor, bool non_nt);
// Sets OSPlatform and IsWinNT once at start-up.
void DetectOSVersion();

// Resets the flags of this unit to their start-up values (engine start-up).
void InitializeEngineConstants();

}  // namespace krb
