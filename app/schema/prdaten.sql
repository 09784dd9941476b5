/* PRDaten.vlt: the judges' register and the special clubs.
   Widths as the register's edits accept them; PRR_SR (what a judge is a special judge for, several
   lines) is a memo. Special clubs: SOV_VORNAME varchar(20), SOV_NAME varchar(20), SOV_STRASSE
   varchar(40), SOV_PLZ char(5), SOV_ORT varchar(25) as a judge's address; SOV_PRIMAERRASSE char(6)
   (group and breed key). */

create table PREISRICHTER (
  PRR_ID integer not null,
  PRR_LVNR integer,
  PRR_ANREDE varchar(10),
  PRR_TITEL varchar(15),
  PRR_NAME varchar(20),
  PRR_VORNAME varchar(20),
  PRR_STRASSE varchar(40),
  PRR_PLZ char(5),
  PRR_ORT varchar(25),
  PRR_LAND varchar(3),
  PRR_PV varchar(30),
  PRR_TELEFON varchar(15),
  PRR_FAX varchar(15),
  PRR_HANDY varchar(15),
  PRR_EMAIL varchar(50),
  PRR_HTTPWWW varchar(50),
  PRR_BANKNAME varchar(30),
  PRR_IBAN varchar(22),
  PRR_BIC varchar(30),
  PRR_GRUPPEN varchar(30),
  PRR_SR memo,
  primary key (PRR_ID)
);
create index PREISRICHTER_NAME on PREISRICHTER (PRR_NAME, PRR_VORNAME);

create table SONDERVEREIN (
  SOV_ID integer not null,
  SOV_VEREINNAME char(60),
  SOV_PRIMAERRASSE char(6),
  SOV_VORNAME varchar(20),
  SOV_NAME varchar(20),
  SOV_STRASSE varchar(40),
  SOV_PLZ char(5),
  SOV_ORT varchar(25),
  primary key (SOV_ID)
);
