// The aliases under which the program's files are connected (app/schema/database_files.cpp names
// the file behind each). Every query, transaction and data-aware query names its file by one of
// these, so a file is found by the same name everywhere.
#pragma once

namespace kw {

inline constexpr const char* kAliasShow = "DB";          // the show: entries, animals, catalogue
inline constexpr const char* kAliasAddresses = "DBADR";  // the address book
inline constexpr const char* kAliasBreeds = "DBRAS";     // the breeds and colours
inline constexpr const char* kAliasBankCodes = "DBRBB";  // the bank codes and their BICs
inline constexpr const char* kAliasJudges = "DBPR";      // the judges' file
inline constexpr const char* kAliasMail = "DBEML";       // the e-mail file

}  // namespace kw
