/* SAMPLE DATA: invented judges and special clubs (names, addresses and e-mail addresses are
   made up; example.org is reserved for examples), so that the judges' windows can be tried out. */

insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT, PRR_LAND, PRR_PV, PRR_TELEFON, PRR_EMAIL, PRR_GRUPPEN)
  values (1, 0, 'Herr', 'Beispiel', 'Bernd', 'Musterweg 1', '12345', 'Musterstadt', 'D', 'Hessen-Nassau', '01234 5678', 'bernd.beispiel@example.org', 'Hühner, Zwerghühner');
insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT, PRR_LAND, PRR_PV, PRR_TELEFON, PRR_EMAIL, PRR_GRUPPEN)
  values (2, 0, 'Frau', 'Muster', 'Erika', 'Hauptstraße 12', '23456', 'Beispielhausen', 'D', 'Westfalen-Lippe', '02345 6789', 'erika.muster@example.org', 'Tauben');
insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT, PRR_LAND, PRR_PV, PRR_TELEFON, PRR_EMAIL, PRR_GRUPPEN)
  values (3, 0, 'Herr', 'Probe', 'Paul', 'Am Anger 3', '34567', 'Probstadt', 'D', 'Bayern', '03456 7890', 'paul.probe@example.org', 'Gänse, Enten');

insert into SONDERVEREIN (SOV_ID, SOV_VEREINNAME, SOV_PRIMAERRASSE, SOV_VORNAME, SOV_NAME, SOV_STRASSE, SOV_PLZ, SOV_ORT)
  values (101, 'Beispiel-Sonderverein der Italienerzüchter', '030010', 'Bernd', 'Beispiel', 'Musterweg 1', '12345', 'Musterstadt');
insert into SONDERVEREIN (SOV_ID, SOV_VEREINNAME, SOV_PRIMAERRASSE, SOV_VORNAME, SOV_NAME, SOV_STRASSE, SOV_PLZ, SOV_ORT)
  values (102, 'Beispiel-Sonderverein der Modeneserzüchter', '051010', 'Erika', 'Muster', 'Hauptstraße 12', '23456', 'Beispielhausen');
