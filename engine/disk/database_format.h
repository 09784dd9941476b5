// The layout of a database file. A database may sit at the end of a host file; H is the offset
// of its header (0 for a plain database file).
//
// File:
//   OFFSET                  SIZE      MEANING
//   0 .. H-1                H         host file bytes, never touched
//   H                       294       database header (below)
//   H+294                   2         word: tail size, always 2
//   H+296                   2         reserved, never written
//   H+298 + n*PageSize      PageSize  page n, n = 0 .. PageCount-1
// Byte-range locks (never change contents; absolute offsets, not moved by H):
//   296  free-space lock byte: exclusive around every read-modify-write of header and maps
//   297  Tables lock byte: exclusive to change the table list, shared to read it
//   2^62 commit lock byte: exclusive while a commit journals, writes and finishes its pages, so
//        that the commits of all processes take turns on the one journal (journal.h). Every
//        other lock byte lies in the header area or inside a page (the lock bytes of the
//        internal files); the last page ends below H + 298 + 2^31 * 65535 < H + 2^47.
//
// Database header (offsets from H):
//   OFFSET  SIZE  MEANING
//   0       4     signature "KRS2"
//   4       2     word: header size, 294
//   6       8     double: format version, 4.97 when written (1.299999 .. 100.00001 accepted)
//   14      2     word: page size
//   16      2     word: extent page count (pages per extent, at least 4)
//   18      4     int32: page count
//   22      4     dword: change counter: byte 0 table list saved (kind 1), byte 1 page allocated
//                 or freed (kind 0), high word pages committed (kind 2); each part wraps alone
//   26      268   key-check block (engine/crypto/key_check.h), written once at creation, except:
//   289     4     dword: commit rounds, the times the committed-pages part came round (it
//                 carries into this; the key-check block leaves these bytes zero and never
//                 reads them, so a file of an earlier version counts from 0, and a program of
//                 an earlier version keeps them as they are)
//
// Page header (the first 40 bytes of every page; PageDataSize = PageSize - 40 follow):
//   OFFSET  SIZE  MEANING
//   0       4     signature "KRSP"
//   4       4     dword 0
//   8       2     word: page type (TKRBPageType)
//   10      4     int32: next page of a chain, -1 none
//   14      4     int32 0
//   18      4     zero
//   22      4     int32: owner: table id, -2 system directory, -3 active sessions, -4 table list,
//                 -5 free-space maps, -1 none
//   26      4     int32 -1
//   30      2     int16 0
//   32      8     zero
//
// Free-space maps (E = extent page count, D = PageDataSize, B = 8*D, I = E*B): page k*B is a PFS
// page (bit j: page k*B+j used); pages g*I+1 and g*I+2 are the GAM (bit e: extent e of interval
// g holds a used page) and SGAM (bit e: extent e full) pages of GAM interval g. Bit n of a map
// is bit n%8 of data byte n/8. A map page's header is signature, dword 0, type, next -1,
// owner -5, all else zero.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/base/coding.h"
#include "engine/foundation/constants.h"  // SystemSessionID, under which database-wide files are written

namespace krb {

inline constexpr std::int32_t DatabaseHeaderSize = 294;
inline constexpr std::int32_t DatabaseTailSize = 2;
inline constexpr double DatabaseFormatVersion = 4.97;
inline constexpr double MinFormatVersion = 1.299999;
inline constexpr double MaxFormatVersion = 100.00001;
inline constexpr std::int64_t FreeSpaceLockOffset = DatabaseHeaderSize + 2;  // 296
inline constexpr std::int64_t TablesLockOffset = DatabaseHeaderSize + 3;     // 297
inline constexpr std::int64_t CommitLockOffset = std::int64_t{1} << 62;
inline constexpr std::int32_t KeyCheckBlockSize = 268;

// Header field offsets.
inline constexpr int HdrSignature = 0;
inline constexpr int HdrHeaderSize = 4;
inline constexpr int HdrVersion = 6;
inline constexpr int HdrPageSize = 14;
inline constexpr int HdrExtentPageCount = 16;
inline constexpr int HdrPageCount = 18;
inline constexpr int HdrChangeCounter = 22;
inline constexpr int HdrKeyCheck = 26;
inline constexpr int HdrCryptoAlgorithm = HdrKeyCheck + 260;  // 286
inline constexpr int HdrCryptoMode = HdrKeyCheck + 261;       // 287
inline constexpr int HdrCommitRounds = HdrKeyCheck + 263;     // 289

// The commits a header counts: the change counter's committed-pages part with its rounds. It does
// not come round in practice (2^48 commits), where the part alone does after 65,536.
inline std::uint64_t HeaderCommitCount(const std::uint8_t* header) {
  return (std::uint64_t{LoadLE32(header + HdrCommitRounds)} << 16) | (LoadLE32(header + HdrChangeCounter) >> 16);
}

// Page header field offsets.
inline constexpr std::int32_t PageHeaderSize = 40;
inline constexpr int PhSignature = 0;
inline constexpr int PhType = 8;
inline constexpr int PhNextPage = 10;
inline constexpr int PhOwner = 22;
inline constexpr int PhReserved26 = 26;

// Limits a header must keep before anything is derived from it: a page must at least hold its
// header, an internal-file header and the free-space map of one extent.
inline constexpr std::int32_t MinPageSize = 256;
inline constexpr std::int32_t MinExtentPageCount = 4;

enum TKRBPageType : std::uint16_t {
  PageTypeIDUnknown = 0,
  PageTypeIDEmpty = 1,
  PageTypeIDGAM = 2,
  PageTypeIDSGAM = 3,
  PageTypeIDPFS = 4,
  PageTypeIDFileSystemDirectory = 5,
  PageTypeIDActiveSessionList = 6,
  PageTypeIDTableList = 7,
  PageTypeIDTablePFSMap = 8,
  PageTypeIDTableLocks = 9,
  PageTypeIDTableDataSmall = 10,
  PageTypeIDTableDataLarge = 11,
  PageTypeIDTableRows = 12,
  PageTypeIDTablePFS = 13,
  KRBPageTypeIDTableMetadata = 14,
  KRBPageTypeIDTableMostUpdated = 15,
};

// Owners of the database-wide pages.
inline constexpr std::int32_t OwnerNone = -1;
inline constexpr std::int32_t OwnerSystemDirectory = -2;
inline constexpr std::int32_t OwnerActiveSessions = -3;
inline constexpr std::int32_t OwnerTableList = -4;
inline constexpr std::int32_t OwnerFreeSpaceMap = -5;

// Writes a page header: signature, dword 0, type, next, owner; every other byte of the 40 is
// zero (the layout of the free-space maps and of locked internal files).
void BuildPageHeader(std::uint8_t* header, std::uint16_t type, std::int32_t next_page, std::int32_t owner);

// The type of a page header read from the file; PageTypeIDUnknown when the header does not carry
// the page signature (bytes that never were a page of this file: a torn write, a stray offset).
inline std::uint16_t StoredPageType(const std::uint8_t* header) {
  if (std::memcmp(header + PhSignature, "KRSP", 4) != 0) return PageTypeIDUnknown;
  return LoadLE16(header + PhType);
}

}  // namespace krb
