/* RBBDaten.vlt: bank code to BIC. Widths: RBB_BLZ varchar(8) (eight digits in Germany, five in
   Austria), RBB_BIC varchar(11). A bank code may carry more than one row, so it is an index. */

create table REFBLZBIC (
  RBB_BLZ varchar(8) not null,
  RBB_BIC varchar(11)
);
create index REFBLZBIC_BLZ on REFBLZBIC (RBB_BLZ);
