/* Rassen.vlt: the breed standard (groups, breeds, colours) in its base layout; the upgrade adds
   RASSE.RASSE_LATEINTEXT. Keys are three characters, "000" meaning none.
   Width chosen: RASSE_BEMERKUNG varchar(40) (the dialog's 40 characters). */

create table GRUPPE (
  GRUPPE_KEY1_GRUPPE char(3) not null,
  GRUPPE_TEXT_GRUPPE char(25),
  primary key (GRUPPE_KEY1_GRUPPE)
);

create table RASSE (
  RASSE_KEY1_GRUPPE char(3) not null,
  RASSE_KEY1_RASSE char(3) not null,
  RASSE_KEY2_TEXT_RASSE char(40),
  RASSE_BEMERKUNG varchar(40),
  RASSE_KAEFIGGROESSE char(3),
  primary key (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE)
);
/* The pick list searches breeds by name. */
create index RASSE_TEXT on RASSE (RASSE_KEY2_TEXT_RASSE);

create table FARBE (
  FARBE_KEY1_GRUPPE char(3) not null,
  FARBE_KEY1_RASSE char(3) not null,
  FARBE_KEY1_FARBE char(3) not null,
  FARBE_TEXT_FARBE char(40),
  FARBE_BEMERKUNG char(40),
  primary key (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE)
);
