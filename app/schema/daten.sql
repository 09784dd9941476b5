/* Daten.vlt: the empty show, in its base layout.

   The schema upgrade that runs at every start adds the rest (the SCRIPT_ markers of KONDA4, the
   bank and text columns, ABWPREISGELD, KATUEBSCHR, the judges' tables, EMAIL); so every fresh
   installation runs every upgrade step once.

   Widths chosen where the windows give none:
   - AUSKOPF.BLZ varchar(8), KONTONR varchar(10): the German bank code and account number before IBAN.
   - AUSKOPF.KONTOINHABER varchar(70): name, blank and first name (61) fit, and 70 is the SEPA name limit.
   - AUSKOPF.STIFTRASSE1..3 varchar(40): a breed text.
   - AUSKOPF.BETRAGALPHA varchar(100): a whole-euro amount in German words, in capitals.
   - AUSPOS.KEY2_FOLGE varchar(6): entry writes "10", "20"; the mixing writes four zero-padded digits,
     five in a class of more than 999 animals.
   - AUSPOS.NAME varchar(30): the exhibitor's name as in AUSKOPF.
   - AUSPOS.SONDERSCHAU varchar(30): a kind of special show, as SONDERSCHAUEN.HSS_SCHAUART.
   - KONDA4.KONTONR varchar(10): holds the pre-notification date yyyy-mm-dd.
   - PROHNEAUFTRAG.PRO_NAME, PRO_VORNAME varchar(20): as the register's names;
     PRO_FUNKTION varchar(30).
   - VERKTIERE.VTPLZ varchar(10) (foreign postcodes), VTTELEFON varchar(20).
   Keys and indexes serve the program's look-ups: entry forms by AUSNR, animals by form and position,
   by cage and in catalogue order, judges' ranges by name and first cage, sales by cage and buyer. */

create table AUSKOPF (
  AUSNR integer not null,
  ADRNR integer,
  ABTJUG char(1),
  NAME varchar(30),
  STRASSE varchar(30),
  LAND varchar(3),
  PLZ char(5),
  ORT varchar(25),
  TELEFON varchar(15),
  BANKNAME varchar(30),
  BLZ varchar(8),
  KONTONR varchar(10),
  KONTOINHABER varchar(70),
  REGVETNR varchar(20),
  KATALOG char(1),
  UNKOSTEN char(1),
  STANDGELD float,
  VER_NR integer,
  DIVK1 integer, DIVK2 integer, DIVK3 integer, DIVK4 integer, DIVK5 integer,
  DIVK6 integer, DIVK7 integer, DIVK8 integer, DIVK9 integer, DIVK10 integer,
  DIVK1_DM float, DIVK2_DM float, DIVK3_DM float, DIVK4_DM float, DIVK5_DM float,
  DIVK6_DM float, DIVK7_DM float, DIVK8_DM float, DIVK9_DM float, DIVK10_DM float,
  ZAHLART char(1),
  SACHESTATTE char(1),
  KATALOG_DM float,
  UNKOSTEN_DM float,
  STIFTDM1 float, STIFTDM2 float, STIFTDM3 float,
  STIFTRASSE1 varchar(40), STIFTRASSE2 varchar(40), STIFTRASSE3 varchar(40),
  MEISTER integer,
  MEISTER_DM float,
  STANDGELD_ERR float,
  PREISGELD float,
  TVKGELD float,
  PREISUNDTVKGELD float,
  TIERVERKAUFT char(1),
  BETRAGALPHA varchar(100),
  primary key (AUSNR)
);
create index AUSKOPF_NAME on AUSKOPF (NAME);

create table AUSPOS (
  KEY1_AUSNR integer not null,
  KEY1_POSNR integer not null,
  KEY2_ABT char(1),
  KEY2_GRUPPE char(3),
  KEY2_RASSE char(3),
  KEY2_FARBE char(3),
  KEY2_GESCHLECHT char(1),
  KEY2_FOLGE varchar(6),
  KEY3_KAEFIGNR integer,
  KEY3_KAEFIGALPHA char(1),
  ABT char(1),
  GRUPPE char(3),
  RASSE char(3),
  FARBE char(3),
  RASSETEXT char(40),
  FARBETEXT char(40),
  NAME varchar(30),
  STANDGELD float,
  VK_PREIS integer,
  PREISNR integer,
  PUNKTE integer,
  PREISGELD float,
  PR_NAME char(20),
  NOTE char(2),
  PREIS char(5),
  F_KLASSE char(5),
  VERKAUFT char(1),
  SONDERSCHAU varchar(30),
  LFDNR_TVK integer
);
/* Positions are renumbered in place when a form is finished, so the identity is an index, not a key. */
create index AUSPOS_KEY1 on AUSPOS (KEY1_AUSNR, KEY1_POSNR);
create index AUSPOS_KAEFIG on AUSPOS (KEY3_KAEFIGNR, KEY3_KAEFIGALPHA);
create index AUSPOS_KATALOG on AUSPOS (KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR);
create index AUSPOS_PRNAME on AUSPOS (PR_NAME, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA);

create table AUSMSTR (
  AUSNR integer not null,
  POSNR integer not null,
  ART char(2),
  GRUPPE char(3),
  RASSE char(3),
  FARBE char(3),
  AMRASSETEXT char(40),
  AMFARBETEXT char(40),
  MSTR_DM float,
  MSTRGRP integer,
  PUNKTE5TIERE integer,
  V10 integer, V01 integer, HV10 integer, HV01 integer,
  SG9510 integer, SG9501 integer, SG9410 integer, SG9401 integer, SG9310 integer, SG9301 integer,
  G9210 integer, G9201 integer, G9110 integer, G9101 integer, B9010 integer, B9001 integer
);
create index AUSMSTR_AUSNR on AUSMSTR (AUSNR, POSNR);

create table KONDA1 (
  KAEFIG_DM float, VOLIERE_DM float, STAMM_DM float, ZIERGEF_DM float, EIER_DM float,
  NEUZUCHT_DM float, UNKOSTEN_DM float, KATALOG_DM float,
  JUG_KAEFIG_DM float, JUG_UNKOSTEN_DM float, JUG_KATALOG_DM float,
  DEUTSCHM_DM float, LANDM_DM float, JUGM_DM float,
  DIVK1_TEXT varchar(15), DIVK2_TEXT varchar(15), DIVK3_TEXT varchar(15), DIVK4_TEXT varchar(15),
  DIVK5_TEXT varchar(15), DIVK6_TEXT varchar(15), DIVK7_TEXT varchar(15), DIVK8_TEXT varchar(15),
  DIVK9_TEXT varchar(15), DIVK10_TEXT varchar(15),
  DIVK1_DM float, DIVK2_DM float, DIVK3_DM float, DIVK4_DM float, DIVK5_DM float,
  DIVK6_DM float, DIVK7_DM float, DIVK8_DM float, DIVK9_DM float, DIVK10_DM float,
  KAEUFERNR integer,
  PROV_TVK float,
  KATALOGISIERT char(1),
  POSERFKEY1 char(1),
  AUSNR_AUTOM char(1)
);

create table KONDA2 (
  BEZ1 varchar(5), BEZ2 varchar(5), BEZ3 varchar(5), BEZ4 varchar(5), BEZ5 varchar(5),
  BEZ6 varchar(5), BEZ7 varchar(5), BEZ8 varchar(5), BEZ9 varchar(5), BEZ10 varchar(5),
  BEZ11 varchar(5), BEZ12 varchar(5), BEZ13 varchar(5), BEZ14 varchar(5), BEZ15 varchar(5),
  BEZ16 varchar(5), BEZ17 varchar(5), BEZ18 varchar(5), BEZ19 varchar(5), BEZ20 varchar(5),
  WERT1 float, WERT2 float, WERT3 float, WERT4 float, WERT5 float,
  WERT6 float, WERT7 float, WERT8 float, WERT9 float, WERT10 float,
  WERT11 float, WERT12 float, WERT13 float, WERT14 float, WERT15 float,
  WERT16 float, WERT17 float, WERT18 float, WERT19 float, WERT20 float,
  SACHPRNR_VON integer,
  SACHPRNR_BIS integer,
  SACHESTATTE char(1)
);

create table KONDA3 (
  K3GRUPPE char(3) not null,
  K3RASSE char(3) not null,
  K3RASSETEXT char(40),
  primary key (K3GRUPPE, K3RASSE)
);

create table KONDA4 (
  AUSSTELLUNG varchar(40),
  VERANSTALER varchar(40),
  ZEITRAUM char(21),
  AUSSTELLUNGSORT varchar(20),
  AUFTRAGGEBER varchar(27),
  VERWENDUNGSZWECK varchar(27),
  ABSENDER varchar(60),
  TEXT1 varchar(70), TEXT2 varchar(70), TEXT3 varchar(70), TEXT4 varchar(70), TEXT5 varchar(70),
  KONTONR varchar(10)
);

create table ABTEILUNG (
  ZEILE integer not null,
  ABTNR char(1),
  TEXT char(30),
  primary key (ZEILE)
);

create table VEREINE (
  VER_NR integer not null,
  VER_NAME char(30),
  GESPUNKTE integer,
  primary key (VER_NR)
);

create table PREINT (
  PREINT_NAME char(20),
  KAEFIG_VON integer,
  KAEFIG_BIS integer
);
create index PREINT_NAME on PREINT (PREINT_NAME, KAEFIG_VON);
create index PREINT_KAEFIG on PREINT (KAEFIG_VON);

create table PROHNEAUFTRAG (
  PRO_PRID integer,
  PRO_NAME varchar(20),
  PRO_VORNAME varchar(20),
  PRO_NUMMERN integer,
  PRO_FUNKTION varchar(30)
);
create index PROHNEAUFTRAG_PRID on PROHNEAUFTRAG (PRO_PRID);

create table INHALTVERZ (
  IHV_ZAEHLER integer,
  IHV_RASSETEXT char(40),
  IHV_KAEFIGGROESSE char(3),
  IHV_KAEFIG_VON integer,
  IHV_KAEFIG_BIS integer,
  IHV_ANZAHL integer
);

create table ADRAUFKLFORMAT (
  AKL_NUMMER integer not null,
  AKL_SPALTEN integer,
  AKL_ANZJESPALTE integer,
  AKL_ROBEN float,
  AKL_RUNTEN float,
  AKL_RLINKS float,
  AKL_RRECHTS float,
  AKL_BREITE float,
  AKL_HOEHE float,
  AKL_ENDLOS char(1),
  primary key (AKL_NUMMER)
);

create table VERKTIERE (
  VTKAEFIGNR integer,
  VTKAEFIGALPHA char(1),
  VTNAME varchar(30),
  VTSTRASSE varchar(30),
  VTPLZ varchar(10),
  VTORT varchar(30),
  VTLAND varchar(30),
  VTTELEFON varchar(20),
  VTGEDRUCKT char(1),
  VTKAEUFERNR integer
);
create index VERKTIERE_KAEFIG on VERKTIERE (VTKAEFIGNR, VTKAEFIGALPHA);
create index VERKTIERE_KAEUFER on VERKTIERE (VTKAEUFERNR);

create table PUNKTE (
  AUSNR integer,
  GRUPPE char(3),
  RASSE char(3),
  FARBE char(3),
  PURASSETEXT char(40),
  PUFARBETEXT char(40),
  PUNKTETIERE integer,
  V9710 integer, V9701 integer, V97VS integer,
  HV9610 integer, HV9601 integer, HV96VS integer,
  SG9510 integer, SG9501 integer, SG95VS integer,
  SG9410 integer, SG9401 integer, SG94VS integer,
  SG9310 integer, SG9301 integer, SG93VS integer,
  G9210 integer, G9201 integer, G92VS integer,
  G9110 integer, G9101 integer, G91VS integer,
  B9010 integer, B9001 integer, B90VS integer
);
create index PUNKTE_AUSNR on PUNKTE (AUSNR);

create table MSTRGRUPPE (
  MG_MSTRGRP integer,
  MG_GRUPPE char(3),
  MG_RASSE char(3),
  MG_FARBE char(3),
  MG_ANZ_TIERE integer,
  MG_ANZ_AUSSTELLER integer,
  MG_RASSETEXT char(40),
  MG_FARBETEXT char(40)
);

/* The empty show's rows: one row each of KONDA1, KONDA2 and KONDA4, the nine departments, the
   first label format (A4, three columns of seven labels, 65,0 x 42,4 mm). */
insert into KONDA1 (KAEFIG_DM, VOLIERE_DM, STAMM_DM, ZIERGEF_DM, EIER_DM, NEUZUCHT_DM, UNKOSTEN_DM,
  KATALOG_DM, JUG_KAEFIG_DM, JUG_UNKOSTEN_DM, JUG_KATALOG_DM, DEUTSCHM_DM, LANDM_DM, JUGM_DM,
  DIVK1_DM, DIVK2_DM, DIVK3_DM, DIVK4_DM, DIVK5_DM, DIVK6_DM, DIVK7_DM, DIVK8_DM, DIVK9_DM, DIVK10_DM,
  KAEUFERNR, PROV_TVK, KATALOGISIERT, POSERFKEY1, AUSNR_AUTOM)
  values (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 'N', 'N', 'N');
insert into KONDA2 (BEZ1, BEZ2, WERT1, WERT2, WERT3, WERT4, WERT5, WERT6, WERT7, WERT8, WERT9, WERT10,
  WERT11, WERT12, WERT13, WERT14, WERT15, WERT16, WERT17, WERT18, WERT19, WERT20, SACHPRNR_VON, SACHPRNR_BIS)
  values ('E', 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
insert into KONDA4 (AUSSTELLUNG) values ('Name der Ausstellung');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (1, '1', 'Senioren');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (2, '2', 'Volieren');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (3, '3', 'Ziergeflügel');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (4, '4', 'Stämme');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (5, '5', 'Jugendgruppe');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (6, '6', 'Bruteier');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (7, '0', '');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (8, '0', '');
insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (9, '0', '');
insert into ADRAUFKLFORMAT (AKL_NUMMER, AKL_SPALTEN, AKL_ANZJESPALTE, AKL_ROBEN, AKL_RUNTEN, AKL_RLINKS,
  AKL_RRECHTS, AKL_BREITE, AKL_HOEHE, AKL_ENDLOS)
  values (1, 3, 7, 0, 0, 10, 5, 65.0, 42.4, 'N');
