/* SAMPLE DATA: a handful of real German bank codes with their BICs, enough to try the BIC look-up
   of the SEPA files. A show replaces this file with the full bank code list. */

insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('10000000', 'MARKDEF1100');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('10050000', 'BELADEBEXXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('10070000', 'DEUTDEBBXXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('12030000', 'BYLADEM1001');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('20050550', 'HASPDEHHXXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('37040044', 'COBADEFFXXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('37050198', 'COLSDE33XXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('43060967', 'GENODEM1GLS');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('50010517', 'INGDDEFFXXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('50070010', 'DEUTDEFFXXX');
insert into REFBLZBIC (RBB_BLZ, RBB_BIC) values ('70020270', 'HYVEDEMMXXX');
