/* EMail\Daten.vlt: the mailing list of the maker mode. The judges' print menu empties it and writes
   one row per judge; the widths are those of the register's columns it copies. */

create table EMPFAENGER (
  EML_ID integer,
  EML_ANREDE varchar(10),
  EML_TITEL varchar(15),
  EML_NAME varchar(20),
  EML_VORNAME varchar(20),
  EML_STRASSE varchar(40),
  EML_PLZ char(5),
  EML_ORT varchar(25),
  EML_EMAIL varchar(50)
);
