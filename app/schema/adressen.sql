/* Adressen.vlt: the address book in its base layout. The upgrade adds BIC, IBAN, VORNAME and TITEL,
   widens STRASSE to 50 characters, splits the names, and creates LAND, AUSSTELLUNG, EMAIL and KONST.

   Widths chosen where the windows give none: FAX char(15) as TELEFON; BLZ char(8) and KONTONR
   char(10), the German bank code and account number; REGVETNR varchar(20) as in AUSKOPF;
   VEREIN varchar(30) as a club name; VEREIN_VST and KREIS_VST char(2) ("NE", "AE"). */

create table ADRESSE (
  ID integer not null,
  NAME char(30),
  STRASSE char(30),
  LAND char(3),
  PLZ char(5),
  ORT char(25),
  TELEFON char(15),
  FAX char(15),
  EMAIL varchar(40),
  BANKNAME char(30),
  BLZ char(8),
  KONTONR char(10),
  REGVETNR varchar(20),
  VEREIN varchar(30),
  VEREIN_VST char(2),
  KREIS char(30),
  KREIS_VST char(2),
  primary key (ID)
);
create index ADRESSE_NAME on ADRESSE (NAME);
