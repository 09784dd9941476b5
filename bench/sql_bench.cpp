// SQL through the query component next to SQLite in the same run, with the same schema, indexes
// and transaction bracketing: at show size (AUSKOPF 1,500 rows, AUSPOS 30,000, VEREIN 40; the
// program's key indexes) in memory, the same tables in a database file of each engine in a
// temporary folder (Disk_), and at 200,000 rows (AUSPOS 200,000, AUSKOPF 10,000; Big_) in
// memory. Each line is a pair Korbis_<line> / SQLite_<line>; the ratio of the two is what to
// read (goal: within 2x), and a line's ratio must not grow from show size to Big_ (no line may
// grow faster than n log n). The changing lines work on SCRATCH (AUSPOS's shape), emptied or
// filled from AUSPOS outside the measured time; the Linked_ lines write memory tables linked by
// foreign keys (a child below its parent, a chain of three levels), filled from AUSKOPF and
// AUSPOS so. Korbis has transactions on database files only: the 10,000 prepared INSERTs run in
// one transaction there and in SQLite, without one in Korbis memory.
//
// Measured 2026-12-14 (RelWithDebInfo, a shared machine under load; CPU time Korbis / SQLite;
// two runs for the new lines, a range where they differ by more than a third):
//   show size:  point lookup 10,000x (AUSKOPF) 29, (AUSPOS, two key columns) 18-20; ORDER BY a
//     non-indexed column 6.1, with TOP 10 14; AUSPOS left join AUSKOPF 5.8; 3-table join
//     (AUSPOS join AUSKOPF left join VEREIN) 18; GROUP BY with COUNT/SUM/MAX non-indexed 4.0,
//     indexed 3.1-3.3; DISTINCT 0.8; COUNT(DISTINCT) 3.5-3.8; COUNT(*) 6.5 (microseconds);
//     COUNT(*) with WHERE 1.5; UNION 2.1; EXCEPT 2.1; INTERSECT 1.2; x IN (SELECT ...) 2.0; key
//     range with ORDER BY (2,000 rows) 6.4-7.6, read live 10; INSERT one row 3.3-14 (tens of
//     microseconds); 10,000 prepared INSERTs 10-11; INSERT ... SELECT (30,000 rows) 10-16;
//     UPDATE one row 10,000x 8.3-9.0, many rows (15,000) 4.3-5.8; DELETE one row 10,000x 9.4-11,
//     many rows (3,750) 1.6-1.7.
//   database file: point lookup 10,000x 21-31 (15-21x the Korbis memory time); key range
//     37-45; 10,000 prepared INSERTs in one transaction 76-90.
//   200,000 rows: point lookup 11-12; ORDER BY 4.1-6.4, TOP 10 12-15; left join 8.0-9.6;
//     3-table join 16-28; GROUP BY 2.9-4.8, indexed 2.5-2.7; DISTINCT 0.7-1.0; COUNT(DISTINCT)
//     3.6-5.4; INSERT ... SELECT 10-11; UPDATE many 6.2-6.5; DELETE many 1.6; key range with
//     ORDER BY 18-32, live 47-49.
// Growing faster than n log n: the key range (the same 2,000 rows; SQLite's time stays flat,
// Korbis's grows 3.3-3.5x read-only and 3.1-5.7x live from 30,000 to 200,000 rows in the table:
// a range on the first column of the two-column key reads like a full scan). Watched: the left
// join (ratio 5.8 -> 8.0-9.6) and the 3-table join (18 -> 16-28).
//
// Measured at show size before -> after the memory sort, the engine cursor and the hashed
// duplicate detector (RelWithDebInfo; a shared machine at load 15-17, so each figure is the range
// of three runs of median CPU time Korbis / SQLite, the program before these changes beside it):
//   point lookup 10,000x   26-32 -> 18-24 (each run still parses the text, opens an engine
//                          cursor and builds the filter's record set in the storage layer)
//   ORDER BY non-indexed   5.9-6.7 -> 1.8-2.1 (sorted in memory, written without a sort index)
//   ORDER BY with TOP 10   12-16 -> 1.0-1.7 (only the rows that can still be among the first 10)
//   left join              4.6-7.1 -> 11-13 (the result table's record block grows by copying
//                          onto fresh pages; the old program's 14 ms came after its TOP 10 line
//                          had left the allocator holding large blocks; alone, old and new both
//                          take about 30 ms here)
//   GROUP BY COUNT/SUM/MAX 3.1-4.5 -> 2.0-2.3;  DISTINCT 0.9-1.2 -> 0.9-1.0
//   COUNT(*) 5.2-6.4 -> 3.1-4.1 (microseconds: the result table);  with WHERE 1.3-2.7 -> 0.8-1.3
//   UNION 1.9-2.2 -> 1.5-2.7;  EXCEPT 2.1-2.2 -> 1.7-2.1;  INTERSECT 1.3-1.4 -> 0.6-1.0
//   x IN (SELECT ...)      1.8-2.2 -> 1.9-2.3 (the filter's evaluation in the storage layer)
//
// Later round (Korbis / SQLite, one run each on an idle machine, old program beside it):
//   point lookup 10,000x 6.4 -> 4.4, by AUSPOS key 3.4 -> 2.4, 200,000 rows 2.6 -> 1.8, database
//   file 5.1 -> 2.1 (the filter's index plan is kept between searches; a closed dataset keeps its
//   record buffers; a prepared SELECT on a database file keeps its parse result and takes its
//   filter back from the cursor it closes after each run, so it holds no lock between runs).
//   Left in the memory lookup: the B-tree search (20%), the result's Open/Close (13%), the index
//   keys built per run (10%); on the file, the byte-range locks of each open and read.
//   COUNT(*) 3.3 -> 1.5 (result tables kept per session, matched by column types); ORDER BY
//   2.1 -> 1.0, 200,000 rows 1.3-4.8 -> 0.7 (rows written unsorted, then reordered in place by
//   64-bit sort numbers; the old sorter touched 29 MB of fresh memory at 200,000 rows); left join
//   2.3 -> 1.7, 3-table join 2.1 -> 1.6 (a temporary table's row goes straight into its row store;
//   join keys read from the record; dense integer join keys looked up without hashing).
//   Key range on the file 6.1 -> 1.8 (a BETWEEN on both index bounds is decided by the index; the
//   read/write lock keeps its holder list); kept disk tables keep their loaded structures.
//   INSERT ... SELECT 6.2 -> 3.7 (one descent for the key check and the insert; own-type values
//   written straight into the record; index pages take memory on first use); UPDATE many
//   4.0 -> 3.3 (left: going back to each row by bookmark 15%, the filter checked again after each
//   row 18% of its post); 10,000 prepared INSERTs 2.4 -> 1.9, on the file 3.7 -> 3.1 (left: the
//   key check made once outside and once inside the table's lock, 10%).
//
// Next round (Korbis / SQLite, idle machine, the program before it beside it; three runs where
// given): point lookup 10,000x 4.0 -> 2.6 (17.6k -> 12.7k instructions per lookup against
// SQLite's 4.3k: the search state and its conditions held inline, key buffers kept and lent to
// the index conditions, parameters keeping their buffers; left: the result's Open/Close 18%,
// the per-run index analysis 13%, the B-tree search 20%), by AUSPOS key 2.3 -> 1.7, 200,000 rows
// 1.7 -> 1.3. INSERT ... SELECT 3.3-3.6 -> 1.8-1.9, Big_ 3.3-3.5 -> 1.8-1.9 (rows go straight
// through the engine cursor with their bytes copied from the source row; a page moves between the
// cache and the dirty list by relinking; a memory index page changed on its slot is clean on
// release). UPDATE many 3.4 -> 1.6, Big_ 3.4 -> 1.6 (rows noted by record ID and changed through
// the cursor's buffer; no filter re-check per row; unchanged indexes left alone). INSERT one
// row (now 2,000 runs) 2.9-3.3 -> 1.4-1.6 (one definition read per open, keywords by hash, the
// text taken as it is when it is ASCII without parameters). Database file: point lookup
// 2.3 -> 1.3 (the kept read keeps its closed cursor and its definitions while the table's
// definitions stamp is unchanged; 12 -> 7 system calls a run), 10,000 prepared INSERTs 2.7-2.9
// -> 1.6-2.0 (the key checked once, inside the table's write lock), key range 2.2-2.3 -> 1.9-2.1.
//
// This round (Korbis / SQLite, three runs each on a quiet machine, the program before it beside
// it): point lookup 10,000x 2.8-3.3 -> 1.7-1.85 (12.3k -> 6.7k instructions per lookup against
// SQLite's 4.3k: an equality on every column of a unique index is read by one descent of that
// index with the key built from the new values; a memory table's read bracket takes no lock; the
// closed dataset keeps its fields; the found row is copied by its stored bytes; left: the
// dataset's open 1.3k, the parameter hand-over 0.6k, the one-row result table 0.66k, two page
// takes 0.38k, the binary search's prefetch of the whole page 0.2k), by AUSPOS key 1.6-1.8 ->
// 1.0, 200,000 rows 1.2-1.4 -> 0.7-0.8. Database file: key range 1.85-2.2 -> 0.85-1.1 (a table's
// copy into the result reads only the fields it shows, so the texts stored outside the row stay
// unread; an index range is collected a leaf at a time), 10,000 prepared INSERTs 2.0 -> 1.45-1.6
// (a kept prepared INSERT posts through the table's engine cursor after its first row).
// INSERT ... SELECT 1.9-2.2 -> 1.3-1.65, Big_ 2.0-2.1 -> 1.2-1.9 (an index insert inside the
// range of the last insert's leaf takes that leaf without a search from the root: 4,590 -> 3,820
// instructions per row; left: the key check and the insert a quarter each, the leaf taken twice).
// 10,000 prepared INSERTs in memory 1.3 -> 0.8. Every line is within 2x in each run; the highest
// are the point lookup (1.85), Big_InsertSelect (1.87) and the left join (1.82, unchanged).
//
// Next round (Korbis / SQLite, three runs each of the program before and after, taken in turns on
// a loaded machine): ORDER BY with TOP 10 1.39-1.42 -> 1.00-1.25 (after a pruning, a row whose
// sort numbers are not below the last kept row's is dropped without being copied; Korbis alone
// 3.9 -> 2.3 ms); every other line unchanged within the spread of its runs. Still above 1.5: the
// left join 1.6-1.85 (Big_ 1.9-2.1), INSERT one row 1.7-1.8 (parse and table open per
// statement), the 3-table join 1.4-1.6 (Big_ 1.4-2.0), InsertSelect 1.5-1.6, CountAll 1.2-1.6
// (the statement's table open and metadata copy per run), the database file's point lookup
// 1.3-1.6; the prepared point lookup by AUSKOPF 1.25-1.3, by AUSPOS 0.8.
//
// Then (three runs each before and after, a loaded machine): COUNT(*) 1.47-1.75 -> 1.41-1.43 (a
// statement's read of a memory table opens again the engine cursor an earlier statement of the
// session closed, its definition lists refilled in place: the open and close 24% -> 14% of the
// statement); the 3-table join 1.6-2.3 -> 1.5-1.6; every other line within the spread of its
// runs. Left above 1.5: INSERT one row 1.76-1.8 (the table component's open, its fields and
// definitions made per statement, about half of the statement), the left join 1.7-1.8 (Big_
// 1.9; no single cost above 5%: the outer row's read, the key look-up, the result row's post
// and the component's walk over 200,000 rows share it), Big_ 3-table join 1.6-1.7,
// InsertSelect 1.46-1.53 (the key check's descent and the insert's, a quarter each).
//
// The prepared point lookups (instructions per lookup on the Korbis side, then three alternating
// runs each before and after at load 11-14): by AUSKOPF 7,050 -> 6,780 instructions, ratio
// 1.78-2.32 -> 1.74-1.82; by AUSPOS 8,250 -> 7,780, 1.10-1.21 -> 0.98-1.11; database file 26,820 ->
// 26,360 user-space instructions beside 7 system calls, 1.22-1.25 -> 1.16-1.22. A kept read takes
// new values into its own constants only, a kept statement looks at its state before it
// exchanges it (a locked instruction), a 4- or 8-byte value goes into a variant without calls. Why
// AUSKOPF's ratio is the higher: its INTEGER PRIMARY KEY is SQLite's row number, one descent
// straight to the row (about 2,700 instructions), where AUSPOS's two-column key takes SQLite a
// descent of the key index and one of the table; Korbis reads both the same way. Left (AUSPOS): the
// result's open and close by the query component 25% (field definitions compared, fields taken back
// and bound, buffers, the first row read back from the result table), the index search 24% (two
// pages taken and given back 0.65k, the binary searches 1.25k), the parameter hand-over 14%, the
// one-row result table emptied and filled 9%, the key built and its plan checked 6%. On the file:
// the table's S lock of each run (5 calls), a look at the change counter before the lock and one
// under it (2 reads).
//
// Then (three runs each before and after, taken in turns on one core of a loaded machine): a
// filter of an Integer field against an Integer constant decided from the record's bytes: COUNT(*)
// with WHERE 1.06-1.27 -> 0.76-0.85 (17.9M -> 12.0M instructions a run over 30,000 rows),
// x IN (SELECT ...) 1.36-1.46 -> 1.15-1.34, DELETE many 0.95-1.03 -> 0.86-0.96, UNION
// 1.05-1.14 -> 0.98-1.10. UPDATE many measured higher (1.38-1.47 -> 1.48-1.54) at the same
// count of instructions; every other line within the spread of its runs.
//
// Then (three runs each before and after, taken in turns on one core of a loaded machine): a
// join's driving memory table read 32 rows at a time under one hold of its data lock, not one
// lock taken and released for every row: LeftJoin 1.91-2.06 -> 1.57-1.65, Join3 1.73-2.15 ->
// 1.39-1.46, Big_LeftJoin 1.76-1.86 -> 1.25-1.46, Big_Join3 1.70-1.83 -> 1.31-1.40. LeftJoin's
// instructions fall less than its time (the driving row read 400 -> 320, the statement's run
// 43.2M -> 40.9M over 30,000 rows; the lock's locked instructions, two a row, weigh more than
// their count). Left of a LeftJoin row: reading the result back through the query, writing the
// result row, the driving row's read from the record manager (190), the inner look-up (300).
//
// Then (three runs each before and after, taken in turns on one core of a quiet machine): the
// prepared point lookup by AUSKOPF 1.18-1.36 -> 0.70-0.78 (the query's open and close 4,690 ->
// 3,300 instructions a run; the whole loop 3,500 a lookup against SQLite's 4,300), by AUSPOS
// 0.74-0.78 -> 0.51-0.54, PointJoinPos 1.24-1.36 -> 0.97-1.16: the unique descent with its page
// step, its node search and a clean cached page's take and give-back inline; the plan's check and
// the key made without calls; a memory table's read bracket skipped; the found row written
// straight over the kept result row; a text of one query running its kept read directly; a
// reopen of the same shape checking kept fields only for their settings and taking its window
// back whole. Every other line within the spread of its runs.
//
// Then (two rounds of three runs each before and after, taken in turns on one core of a machine
// at load 28-33, where the first touch of a fresh 4 KB page costs 40-80 microseconds and that of
// a 2 MB page a fiftieth of it): Big_CountDistinct 1.33-2.65 -> 0.87-0.92. Its one run of about
// 0.25 s was mostly the first touches of the duplicate detector's 16 MB (its tables and keys
// grown for 200,000 values, some 4,000 page faults); they now come in 2 MB pages, as do record
// blocks of many megabytes. A scan of a memory table in physical order checks its conditions on
// each stored row where it lies instead of on a copy: COUNT(*) with WHERE 0.76-0.85 ->
// 0.69-0.71 (11.9M -> 11.4M instructions a run), x IN (SELECT ...) 1.05-1.07 -> 0.96-0.98,
// DELETE many 0.81-0.89 -> 0.70-0.74, Big_UpdateMany 1.05-1.25 -> 0.99-1.00. Every other line
// within the spread of its runs; where a median moved up in one round (CountAll, UpdateMany,
// InsertSelect, the prepared point lookup) the instructions a run did not rise (within 0.3%).
//
// Then, 2026-12-16 (two rounds of three runs each before and after, taken in turns on one core of
// a loaded machine, load 11-29; medians of the rounds): the fixed cost of a statement that is not
// prepared. INSERT one row 0.99 / 1.03 -> 0.96 / 0.91 (43,800 -> 35,500 instructions a
// statement: the session's pooled cursor of a one-shot INSERT keeps its definitions on reopening
// while the table's structure stays, as a read's pooled cursor did, instead of copying field,
// visible-field and index definitions again; a quoted value is no longer tried as a number
// first); COUNT(*) 1.28 / 1.36 -> 1.15 / 1.22 (51,500 -> 48,100 instructions: a closed engine
// cursor keeps its record buffers for its next opening, a pooled result table's shape key is its
// columns' setting bytes and only renamed fields are renamed, the pool's keys and the unique
// names written in place, the pooled tables' cursors told by their final type); x IN (SELECT
// ...) within the spread of its runs (its scan is most of it). Left of COUNT(*): malloc and free
// about 30% (some 85 blocks a statement, from every layer: the query component's fields and
// buffers, the parse, the operators, their links and the result table's names), the query
// component's open and close and the operator tree's making and freeing, none above 10%.
// A later round the same night (2026-12-16, load 21-23): COUNT(*) 48,550 -> 46,100 instructions a
// statement (a pooled result table is renamed from the statement's column names where they stand,
// without copying them into a list or keeping the old names; a result column's name is copied
// once; an expression's field references are told by their final type instead of a cast). Its
// CPU ratio on a machine that loaded stayed within the runs' spread (1.01-1.20 before, 1.11-1.13
// after, medians of two rounds of three).
// A third round (2026-12-16, load 15-16, runs taken in turns on one core): COUNT(*) 45,830 ->
// 40,950 instructions a statement. Blocks of a kilobyte and more (the group operator, the table's
// and the group's column links) missed the allocator's per-thread caches and sorted its free
// lists at every request: the operators and their link lists now take the blocks the thread's
// last statement freed. An aggregate without GROUP BY keeps its one group in the node instead of
// a deque (two blocks as it is made, per node and per copy for the tree); a statement's context
// no longer makes a result-table pool of its own before it takes its session's; the pool holds
// its cursors in place. CPU ratio, two rounds of three: 1.08 1.26 1.17 -> 1.05 1.05 1.00 and
// 1.19 1.18 1.07 -> 1.03 0.61 0.97 (medians 1.17 / 1.18 -> 1.05 / 0.97); INSERT one row and
// COUNT(*) WHERE within their runs' spread.
// A fourth round (2026-12-16, load ~17): a result without a sort no longer copies its empty sort
// order twice on the way to its table: COUNT(*) 43,860 -> 43,560 instructions a statement (small
// fixture, the fixture's first statement counted in). Within the CPU runs' spread: 0.71 0.95 1.09
// -> 1.00 0.77 0.69 (three each, in turns on one core, with the test suite running beside them).
// A fifth round (2026-12-16, load 13-15): the statement and expression parsers read the lexer's
// current token in place (a token was copied, text and all, at every step, some 17 times for the
// 7 tokens of COUNT(*)); the lexer builds each token in its place in the command and reads a word
// whole; a statement's run context and processor are made in one block; a query that its text
// runs once builds its tree from its parsed expressions instead of copies. COUNT(*) 40,260 ->
// 37,500 instructions a statement (full fixture; 41,080 -> 38,390 small), INSERT one row 83,340
// -> 83,030 (small fixture, the emptying of SCRATCH counted in). CPU ratio, five runs each in
// turns on one core: 0.97 1.04 1.00 1.02 1.02 -> 0.94 0.99 0.94 0.99 0.98 (medians 1.02 -> 0.98,
// without the last step); with it, the test suite running beside: 0.99 0.88 0.96 1.08 1.00 ->
// 0.94 0.96 0.94 0.97 0.98 (medians 0.99 -> 0.96); INSERT one row within its spread.
//
// Measured 2026-12-16 (three runs each before and after, taken in turns on one core of a loaded
// machine, where a system call costs 1.4-1.6 microseconds): the database file's point lookup
// 1.10-1.26 -> 0.80-0.83. A run made 7 system calls (a look at the change counter before the
// table's S lock and one under it; S: the locks file's guard taken, the other slots' RW bytes
// asked, its byte set, the guard given back; S given back) and now makes 5: S sets its byte and
// then asks about the guard and the RW bytes, and a resumed table's open takes S first and
// looks at the counter once, under it. Instructions a run 21,840 -> 18,320 (the locks manager
// and the table objects found without hashing, upper-casing or casting). Disk_KeyRange 0.74-0.91
// -> 0.80-0.88 (unchanged within the spread). Disk_InsertPrepared 1.08-1.16 -> 1.08-1.21: a run
// of page allocations no longer zeroes three map pages first (2.8% of the line's instructions);
// the rest is the record and key inserts' work, not locks or reads (480 system calls for the
// 10,000 rows).
//
// Then, 2026-12-16 (Korbis / SQLite, median of six to nine runs each before and after, taken in
// turns on one core of a machine at load 17-20): PointJoinPos 1.25 -> 0.98 (12,250 -> 9,010
// instructions a run: the inner table's key search on every column of its unique index is one
// descent of that index, not the general scan's plan; a key search keeps its cursor position on the
// stack), Join3 1.24 -> 1.07 (69.0M -> 63.5M instructions a statement), Big_Join3 1.24 -> 1.06,
// LeftJoin 1.25 -> 1.20 (48.3M -> 44.0M; 1.00 in the one round where only the left joins ran),
// Big_LeftJoin 1.11 -> 1.11: a result row copied from its sources is checked as it is written (no
// pass of its own), and a temporary table's rows are found through the block found last (no
// division a row). Left of a LeftJoin row (about 1,460 instructions): the result row's write 470,
// the join's step 550 (the inner look-up 335, the driving read 155), reading the result back
// through the query 330.
//
// 2026-12-16 (a machine at load 11-24, where single runs scatter by up to 2x; judged by
// instructions): the prepared point lookup by AUSKOPF 3,641 -> 3,530 instructions a lookup in
// the line's loop (SQLite 4,300), its first run 227k -> 99k. The line is the program's first SQL
// statement: it paid for building the keyword table (295 allocations on fresh memory), now made
// when compiling; a parameter set to a number takes it in place (81 a run); a memory table's data
// lock notes its nested holds in bits (17). Three runs each before and after, in turns on one
// core: PointLookup 0.76-1.86 -> 0.85-1.20 (median 1.30 -> 0.91), PointLookupPos 0.59-0.69 ->
// 0.52-0.62, Big_PointLookupPos 0.62-0.68 -> 0.50-0.60, UpdateOne 0.75-0.91 -> 0.73-0.85,
// DeleteOne 0.62-0.70 -> 0.49-0.71. Left in the lookup's time (sampled): the B-tree search 19%
// (a chain of dependent probes), the result dataset's close and open about 24% of the
// instructions, the first run (parse, tree, result table, cold code and page faults) 9%.
//
// Then (2026-12-16; three runs each before and after, taken in turns on one core of a loaded
// machine, load 10-13): UPDATE many reads and changes its rows in runs of 64 under one hold of
// the memory table's data lock, where each row took it three times (its read, its post, the
// write under the post), and copies a value first only when it points into the row: 44.1M ->
// 37.1M instructions a statement (15,000 rows changed of 30,000 scanned), UpdateMany 0.96-1.07
// -> 0.89-0.93, Big_UpdateMany 0.91-1.05 -> 0.83-0.90. INSERT ... SELECT posts the rows its
// source read ahead where they lie, not copied into the cursor and a run buffer first: 2,950 ->
// 2,860 instructions a row, InsertSelect 1.22-1.66 -> 1.23-1.48, Big_ 1.05-1.32 -> 1.02-1.14
// (left of a row: the key's test 830 and its insert 810, the post's way through the cursor and
// the table 500, the record made from the source's 380). DELETE many's instructions unchanged
// (20.2M a statement; Big_DeleteMany 0.87-0.96 -> 0.95-1.01 at the same count).
// Later on 2026-12-16 (six runs each before and after, taken in turns on one core of a machine
// at load 18-27, where single runs scatter by half; ranges and medians): the insert after a key's
// uniqueness test takes the tested key when the record still holds it (not built and compared
// again), and a key of one or two integer columns is searched in a leaf or node without a branch
// on each comparison: INSERT ... SELECT 2,860 -> 2,690 instructions a row, InsertSelect
// 0.93-1.36 (1.22) -> 0.94-1.62 (1.09), Big_ 0.93-1.25 (1.04) -> 0.94-1.11 (1.06). A bulk DELETE
// no longer reads each row a second time for its keys: 19.9M -> 18.2M instructions a statement
// (a deleted row 2,680 -> 2,230), DeleteMany 0.63-0.88 (0.75) -> 0.70-0.95 (0.78), Big_ 0.71-1.16
// (0.87) -> 0.73-0.95 (0.86): within the scatter.
//
// Then, 2026-12-16 (three rounds of three runs each before and after, taken in turns on one core
// of a machine at load 20-22): the database file's point lookup 0.85-0.98 / 0.89-0.93 / 0.84-0.87
// -> 0.81-0.86 / 0.82-0.87 / 0.82-0.84, 17,510 -> 16,140 instructions a run; Big_PointLookupPos
// 0.66-0.68 -> 0.56-0.66. A prepared read whose condition the table's cursor serves and whose
// columns are all fields of a database file's table reads only those fields: the lookup no longer
// reads the row's text kept apart from it (RASSE, 1,400 instructions), which it does not show.
//
// Later on 2026-12-16 (three runs each before and after, taken in turns on one core of a machine
// at load 15-19): the database file's point lookup 0.82-0.89 -> 0.71-0.75, 16,130 -> 14,740
// instructions a run; Disk_KeyRange 0.76-1.02 -> 0.73-1.08 and Disk_InsertPrepared 0.93-1.07 ->
// 0.98-1.11 at the same instruction count. Each run of it asks the system five times (its S byte
// set, the guard and the writers' bytes looked at, the change counter read, the byte given back),
// at about 1.5 us a call on this machine, more than its instructions take: the two looks became
// one while no other process holds a lock between the guard and the writers' bytes. The read
// under a cursor opened for one read takes no S of its own in the session's count (the open holds
// it), 700 instructions; a session's lock entry keeps its memory between locks.
//
// Then, 2026-12-16 (two rounds of three runs each before and after, taken in turns on one core of
// a machine at load 17-19): Disk_InsertPrepared 1.02-1.16 / 0.92-1.12 -> 0.83-0.93 / 0.91-1.05
// (medians 1.07 / 1.07 -> 0.85 / 0.95), 10,110 -> 9,550 instructions a prepared INSERT: a text
// written into the item page written last copies only the new directory entry (the whole
// directory was copied per item), a table object asks the table's transaction state once per
// transaction and counts its local writes through a counter it keeps (two of the row's mutexes
// and look-ups gone), a search for room makes no hash set unless it searches at random. Left of a
// row: the key test's descent and the key insert (about 1,300), the search for room and the
// page maps' values of the row and its text (about 1,000), the pages' takes and gives, publishing
// the maps file (500), the statement's own work (about 1,000).
// Then, 2026-12-16 (nine runs each before and after, taken in turns on one core of a machine at
// load 19-24): LeftJoin 1.11 -> 1.07 (43.7M -> 41.1M instructions a statement, 1,460 -> 1,370 a
// row), Join3 1.12 -> 1.03 (63.3M -> 60.1M), Big_LeftJoin 0.99 -> 0.98, Big_Join3 1.10 -> 1.06,
// PointJoinPos 0.94 -> 0.89 (its instructions unchanged); Korbis's own times 4-6% lower on the
// four join lines. A result table's row store is checked once for rows copied one after another
// (53 instructions a row before), its rows' places are taken without a call, copied fields of up
// to 32 bytes are moved without a call, and a join with no residual condition takes its looked-up
// rows without asking to skip to a match. Left of a LeftJoin row: the result row's write about
// 380 (the writer's field list 95, the row store's field loop about 40 a field), the join's step
// about 500 (the inner look-up through the key table 300, the driving read 150), reading the
// result back through the query 316; each of these is a chain of small steps of 20-60
// instructions, none of them large on its own.
// Then, 2026-12-16 (three full runs each before and after, taken in turns on one core of a machine
// at load 8-18): a memory table's filtered scan takes its records 64 at a time, where they lie,
// and decides a comparison of an Integer field with a constant (or an AND of them) from the
// record's bytes by tests taken from the expression once a search; a NULL column leaves the
// record to the expression. COUNT(*) with WHERE 11.08M -> 2.60M instructions a statement (369 ->
// 87 a row), 0.77-0.85 -> 0.13-0.14; the scan under DELETE many 9.76M -> 1.78M and under UPDATE
// many 11.2M -> 2.45M, DeleteMany 0.76-0.85 -> 0.54-0.57, UpdateMany 0.75-0.99 -> 0.58-0.61,
// Big_DeleteMany 0.88-0.99 -> 0.68-0.71, Big_UpdateMany 0.81-0.91 -> 0.53-0.71; UNION 91.9M ->
// 74.2M, 0.84-0.92 -> 0.75-0.88; EXCEPT 76.0M -> 67.5M, 0.93-1.03 -> 0.88-0.99; x IN (SELECT ...)
// 0.99-1.01 -> 0.58-0.63; INTERSECT 0.56-0.58 -> 0.45-0.53. Median of the 45 lines 0.771 -> 0.726.
// Then, 2026-12-16 (three runs each before and after, taken in turns on one core of a machine
// building at once): GroupByIndexed 0.73 -> 0.65, Big_GroupByIndexed 0.78 -> 0.71, GroupBy 0.76 ->
// 0.71 (the small fixture's 1,000 rows: 2.98M -> 2.76M instructions a statement). SUM's LargeInt
// takes an Integer without the general cast (266 -> about 50 instructions a row). Left of a
// grouped row (about 2,370): the three aggregates' steps 950 (the argument read through the
// grouping operator and the table's link 240 each), finding the group by its hashed key 480,
// the table read 400, selecting each aggregate's group state 60 each.
// Then, 2026-12-16 (three full runs each before and after, taken in turns on one core of a
// machine at load 22-25): a dataset's cursor edit (the begin and the post of each row an UPDATE
// changes through the table component) runs its operation as a template, not through a
// std::function: UPDATE many 2,570 -> 2,460 instructions a changed row (the filter's scan
// included), UpdateMany 0.77-0.87 (0.84) -> 0.78-0.84 (0.79), Big_UpdateMany 0.49-0.76 (0.52) ->
// 0.74-0.79 (0.75) (scatter: its path is UpdateMany's); PointLookup 0.73-1.04 (0.73) ->
// 0.68-0.73 (0.71) at unchanged instructions. Left of a changed row: the unchanged primary key
// compared twice (the uniqueness check and the index update, about 80 each).
// Later on 2026-12-16 (three runs each before and after, taken in turns on one core of a machine
// at load 20-26, where the runs scatter by up to 20%): LeftJoin 0.96-1.02 -> 0.99-1.07, Join3
// 0.98-1.03 -> 0.96-1.19, Big_LeftJoin 0.77-0.98 -> 0.94-0.99, Big_Join3 0.96-1.04 -> 0.96-1.22
// (medians 1.01/1.02/0.97/1.02 -> 1.01/0.97/0.97/0.97), that is within the scatter: reading the
// result back 316 -> 304 instructions a row, a LeftJoin statement 1.556M -> 1.531M (short
// fixture). A step of a dataset in browse state with no source attached and its controls enabled
// no longer calls out to check its state and send the check to no one. Left of a row's read: the
// step's own bookkeeping about 60, the window's next record 60 (its buffer trade 20), the query's
// record read 50 and its copy, the cursor's read 25, the result table's row read 70 and its copy.
// Later on 2026-12-16 (six runs each before and after of the INSERT lines with their neighbours,
// taken in turns on one core of a machine at load 10-16): why InsertSelect scatters more than its
// neighbours. Its first of five timed rounds grows SCRATCH into fresh memory (Korbis 208 page
// faults after InsertPrepared left 10,000 rows, 361 run alone; SQLite 174 / 257), and a first
// touch of a 4 KB page costs 50-70 us on this machine (0.3 us in a 2 MB page): that round takes
// 3-5 times a later one on both sides (Korbis 19-36 ms against 6-7, SQLite 15-23 against 6), by
// how loaded the machine is. UpdateMany and DeleteMany grow their table outside the timed part.
// Big_InsertSelect's later rounds are even (Korbis 45-53 ms, SQLite 44-58); its first round
// faults 3,495 pages in Korbis (SQLite 1,817) and takes 130-270 ms. INSERT ... SELECT of a whole
// memory table now takes room for the source's rows at once (the record block was copied at each
// growth step once the system allocator kept it on its heap): 3,495 -> 2,551-3,062 faults in
// Big_'s first round. Its stored copies take their places from the field definitions once and a
// short text is written without library calls: 13.71M -> 13.39M instructions for five statements
// of the short fixture (2,740 -> 2,680 a row; the record made from the source's 300 -> 230).
// Ratios within the scatter: InsertSelect 1.05-1.47 (1.34) -> 1.08-1.56 (1.30), Big_ 1.06-1.40
// (1.25) -> 1.12-1.55 (1.34). Then a memory table's index pages come from the page buffer pool's
// 2 MB slabs, not one 4 KB heap block each: the first round's faults 208 -> 112 (SQLite 145-174)
// and Big_'s 2,551-3,062 -> 2,228 (SQLite 1,802-1,817), 13.39M -> 13.37M instructions. Six runs
// each of main and of the three changes together (load 14-16): InsertSelect 1.07-1.48 (1.19) ->
// 0.99-1.30 (1.14), Big_ 1.02-1.46 (1.19) -> 1.04-1.20 (1.18). Left: the record block's pages
// (a block on the heap takes large pages only where it happens to cover an aligned 2 MB), and
// the later rounds' instructions (Korbis about 10% slower there). The index pages from the pool
// were taken back the same day: in full runs with every other change of the day, Big_InsertSelect
// stood at 1.21-1.28 in six of six runs and 1.23-1.39 in three more, against 0.92-1.07 in eight
// runs without them (a slab whose pages are all given back goes back to the system, so each round
// of the line faulted its index in afresh, where heap blocks were reused); InsertSelect scatters
// too much (0.92-1.46) to tell either way.
// Then, 2026-12-16 (three rounds of three full runs each before and after, taken in turns on one
// core of a machine at load 12-17): Big_CountDistinct 0.77-2.56 (three of nine runs at 1.41, 2.02
// and 2.56) -> 0.82-0.96 in all nine. Its scatter was the first run's fresh memory: some 1,500
// first touches of 4 KB pages (25-60 microseconds each on this machine) for the duplicate
// detector's growing tables, and when that run passed the benchmark's 0.2 s it stood alone as
// the line's figure; a second batch faulted again (about 700-1,400 pages) when the statement's
// two detectors took each other's spare sets. Freed working buffers from 64 KB are now kept for
// the next of their size, and those from 256 KB take whole large pages: the first run 1,535 ->
// 157 page faults (180 -> 57 ms), every later run none. A collation key makes room for its
// levels once: COUNT(DISTINCT) 75.5M -> 71.8M instructions a statement (a text value's key 378
// -> 261), Big_ 506.9M -> 482.2M. Big_DeleteMany's scatter (0.62-1.09 over these runs) is
// SQLite's side: its statement faults in some 1,650 fresh pages each run, Korbis's about 130.
// Both engines share the process's heap, and SQLite's statements run faster on heap memory that
// Korbis's line before them freed: its COUNT(DISTINCT) alone in a fresh process takes 16.7-18.1
// ms, after the old Korbis line 8.1-8.3, after the new one (whose detectors keep their buffers
// instead of freeing them into the heap) 13.6-13.8, faulting in about 46 heap pages a run. This
// is a shift between the two engines in this process, not a change of SQLite's work; in the full
// runs above, where earlier lines leave the heap with free memory, SQLite's times did not move so.
// Then, 2026-12-16 (full runs taken in turns on one core of a machine at load 7-15, the program
// before beside it): the first line, PointLookup, ran its one round as the program's first query,
// bringing Korbis's statement code in while SQLite's was warm from building its tables (its first
// round 3.6 ms, later rounds 3.1-3.2 ms; SQLite's first round no slower than its later ones).
// Each side now runs one round unmeasured, then three measured: PointLookup 0.84-1.07 (0.99) ->
// 0.73-0.81 (0.77) in three pairs with the engine unchanged, 0.87-1.33 (1.01) -> 0.70-0.83 (0.75)
// in six more; 3,352 instructions a lookup either way (SQLite's 4,298). A disk record manager's
// count, read and walk no longer take a shared lock nothing ever took for writing (its table's
// data lock guards it): Disk_PointLookupPos 14,700 -> 13,620 instructions a lookup (three lock
// rounds of about 290 and their calls), its time within the scatter of the file's system calls
// (0.66-0.77 -> 0.69-0.74; disk_bench's point lookup 0.75-0.82 -> 0.73-0.80). PointJoinPos
// 0.90-1.03 (0.96) -> 0.91-1.05 (1.00) at unchanged instructions (9,520 a join both).
// Left of a memory lookup (each 20-270 instructions, none large): the B-tree descent 265, the
// kept plan's check and key 226, the statement's run 176, the row's copy into the result 159 and
// the result's overwrite 82, the kept read's run 155, the query's execute 130, the dataset's open
// and close about 950 in all (field definitions compared 86, fields restored 105, the row read
// back 200), the table's data lock 119.
// Then, 2026-12-16 (three runs each before and after, taken in turns on one core of a machine at
// load 13-16 with other builds running): LeftJoin 1.03-1.10 (1.03) -> 0.95-1.02 (0.96), Join3
// 0.93-1.03 (1.01) -> 0.95-1.01 (0.96), Big_LeftJoin 0.93-0.95 (0.94) -> 0.85-0.96 (0.90),
// Big_Join3 0.91-0.98 (0.91) -> 0.88-0.94 (0.92); the other lines that read many rows back
// within the scatter: OrderByNonIndexed 0.59 -> 0.57, GroupBy 0.74 -> 0.68, Distinct 0.56 ->
// 0.56, Union 0.70 -> 0.72. A LeftJoin statement 40.7M -> 39.5M instructions (full fixture; the
// small one 1.543M -> 1.501M), Join3 59.8M -> 58.5M, OrderByNonIndexed 1.414M -> 1.372M (small).
// A query's dataset reading its result forward takes each next row from the temporary table's
// memory itself, the cursor's buffer and position set as the cursor's own read sets them, and a
// dataset's step takes the window's own steps in line: reading a row back 304 -> 262
// instructions. Left of it: the step with the window's bookkeeping about 110, the query's record
// read with the row store's checks about 125, the row's two copies 22.
// Then, 2026-12-16 (14 runs before and 19 after, taken in turns on one core of a machine at load
// 14-20 that was building at once): Disk_InsertPrepared 0.67-1.31 (median 0.96) -> 0.66-1.07
// (0.90), Korbis's own time a run 21.2 -> 19.3 ms (medians); 8,363 -> 7,730 instructions a prepared
// INSERT in the statement's run (short fixture; 8,600 -> 7,940 on the full one). A row's two
// page-map values (its own and its text's) are set through one take of their map page, which the
// row's write holds until it publishes, and the second search for room reads what it learnt of
// that page without the manager's lock; a transaction's further writes of a table ask neither
// for its transaction lock again nor for the table's data lock to note the write's kind; a page of
// a session's dirty list is given back without a call; the look at moved index roots and
// sequences asks the definitions' counts once. Disk_PointLookupPos and InsertPrepared unchanged
// (0.73 -> 0.74, 0.80 -> 0.80). Left of a row: the key's test 1,180 and its insert 1,060 (the
// B-tree), the record's pages (the two searches for room 810, the row and its text written 850),
// publishing 680 (the maps file written again per row 450), the statement's own work about 1,500.
// Then, 2026-12-16 (six runs each of the changing lines on two cores and nine full runs on two
// cores, before and after taken in turns, on a machine at load 14-18 that was building at once):
// a memory table's record block and its index pages come from the large-buffer allocator (the
// block in whole large pages from 256 KB, growing by remapping its pages; the index's page slots
// carved from blocks as large as the slots taken before them, from 16 slots up to a large page),
// and INSERT ... SELECT of a whole table reserves the target's room again (a later change of the
// copy loop had lost the call). The first round's page faults: InsertSelect after InsertPrepared
// 208 -> 0, run alone 362 -> 66; Big_InsertSelect alone 4,283 -> 127, in a full run 1,071 -> 3.
// Korbis's CPU time (medians): InsertSelect 10.7 -> 6.6 ms (changing lines), 9.7 -> 7.0 (full
// runs); Big_ 82.6 -> 62.8 and 68.4 -> 65.6; instructions a row unchanged (2,638 -> 2,636). Ratios:
// InsertSelect 0.90-1.68 (1.25) -> 0.61-0.97 (0.91) in the changing lines, 1.07-1.62 (1.39) ->
// 0.92-1.27 (0.93) in full runs; Big_InsertSelect 1.03-1.54 (1.39) -> 0.78-1.15 (1.02) in the
// changing lines, but 0.90-1.04 (0.98) -> 1.03-1.33 (1.20) in full runs, where SQLite's own time
// fell 65.7 -> 51.8 ms: its first round faults 1,677 -> 392 pages, as Korbis's first round no longer
// takes the free heap memory that the lines before left (a shift between the two engines in this
// process). The other lines within the scatter.
// Then, 2026-12-16 (three rounds of 8-10 runs each before and after, taken in turns on one core
// of a machine at load 11-17 that was building at once; ranges and medians): Disk_InsertPrepared
// 1.09-1.29 (1.15) / 0.78-1.14 (0.99) / 0.91-1.15 (1.04) -> 0.93-1.12 (1.03) / 0.80-1.08 (0.95) /
// 0.83-1.29 (1.00), Korbis's own time a run (medians) 16.0 / 25.5 / 22.3 -> 14.2 / 24.9 / 21.0 ms;
// 7,870 -> 7,250 instructions a prepared INSERT in the statement's run (10,000 rows with the
// line's keys; the short fixture's round 14.22M -> 13.55M). A B-tree node finds a number key's
// child by the branch-free search the leaves use (an equal separator as before); a database
// file's one-row write no longer copies the separators on the way down for a next insert that
// never starts from them (key test 1,620 -> 1,330); a session's take of a page it has changed
// is served inline (six a row: 180); a kept INSERT asks its fields' text sizes once (130).
// InsertPrepared 8.18M -> 7.97M instructions a round (short fixture); Disk_PointLookupPos
// +0.09% and InsertSelect +0.06% instructions (a clean page's take looks at the session's
// changed pages inline first; a memory table notes an insert's separators from its second
// insert on), within the scatter of their times.
// Then, 2026-12-16 (12 runs before, 6 after, taken in turns on one core of a machine at load 13-16
// that was building at once; range and median): Join3 0.80-1.14 (1.01) -> 0.75-0.90 (0.85),
// LeftJoin 0.89-1.05 (0.96) -> 0.74-0.83 (0.76), Big_Join3 0.86-1.15 (1.03) -> 0.78-0.99 (0.79),
// Big_LeftJoin 0.77-1.02 (0.90) -> 0.71-0.80 (0.72), PointJoinPos 0.68-1.11 (0.90) -> 0.77-1.18
// (0.88; its instructions the same within 0.1%). Instructions a statement: Join3 58.5M -> 47.6M,
// LeftJoin 39.5M -> 33.2M, Big_LeftJoin 262M -> 220M; OrderByNonIndexed 39.0M -> 36.1M, KeyRange
// 3.14M -> 2.78M, InSubQuery 11.85M -> 11.58M (the other lines' unchanged). A result's rows of
// copied columns go by one copy plan for the run, which the result writer hands the result
// table's row store once (each field's byte copy from its source's buffer and the outer joins'
// NULL flags that blank it): writing a Join3 row 500 -> 345 instructions. A join's driving integer
// key is read from its row's place in the buffer, the inner rows of the key are found and the
// first shown in one call, and a key's only row is left without a step past it: the two lookups
// of a Join3 row 612 -> 481 (the key tables' builds included). Left of a Join3 row (1,594 -> 1,231
// before the read back): the lookups, the write, the driving table's read ahead 155, the joins'
// steps and tests about 250.
// Then, 2026-12-16, the three changes above together (twelve full runs each of the program before
// them and after, taken in turns on one core in two sets of six, the machine at load 8-18 with the
// test runs on the other cores; range and median): InsertSelect 1.07-1.52 (1.25) -> 0.86-1.07
// (0.98), Disk_InsertPrepared 0.96-1.29 (1.04) -> 0.78-1.01 (0.92), Join3 0.97-1.09 (1.02) ->
// 0.65-0.83 (0.80), LeftJoin 0.92-1.11 (0.99) -> 0.77-0.91 (0.82), Big_Join3 0.92-1.05 (0.99) ->
// 0.75-0.82 (0.79), Big_LeftJoin 0.94 -> 0.79; the median of the lines 0.703 -> 0.678. Big_InsertSelect
// 0.79-1.07 (0.95) -> 0.92-1.20 (1.09): Korbis's own time the same (medians 101.5 -> 101.6 ms in
// set 1), SQLite's 110 -> 89 ms, as its first round takes the free heap memory that Korbis's first
// round took before (Korbis's record block and index pages no longer come from the heap). Left
// there: Korbis's rounds without fresh memory take about 9% longer than SQLite's (2,636
// instructions a row: the key test 720, the key insert 710, the statement's copy 230).
// Then, 2026-12-16, the prepared INSERT into a database file once more: a page cache scope inside
// one the thread holds on the same manager enters nothing (a record write's row made about 25 such
// entries), a manager without a lock of its own is not entered at all, the page with room for a
// row or a text item and the maps file's page are taken and given back under the write's scope
// without a page reference of their own, the maps save no longer clears its buffer first, the
// counter fields' marks are compared only for a table with counter fields, and names compare
// inline (the loop binds its parameters by name). Instructions a row of 10,000 in one transaction:
// the statement's run 7,246 -> 6,430, with the binding 8,329 -> 7,419; short fixture, measured
// rounds: Disk_InsertPrepared 13.56M -> 12.15M, InsertPrepared 7.96M -> 7.73M, PointLookupPos
// 6.64M -> 6.51M, UpdateOne 22.87M -> 22.55M, DeleteOne 20.41M -> 20.24M (the other lines'
// unchanged within 0.1%). CPU ratio, 16 runs each in turns on one core, the machine at load 4-7
// with a build running: Disk_InsertPrepared 0.89-1.11 (median 0.97) -> 0.83-1.04 (0.91), Korbis's
// own time (medians) 17.2 -> 15.5 ms.
// Then, 2026-12-16, a row written into a memory table: a key of one or two integer columns built
// and matched against its record without the column loop (the key's builder writes every byte, so
// the free-key test clears nothing first), the B-tree helpers with one caller in line, a leaf
// entry's insert reading the node header once, a short key path copied as one block, the
// constraint count read once a row, no BLOB-stream loops for a post without streams: INSERT ...
// SELECT 2,632 -> 2,180 instructions a row, Big_InsertSelect 2,710M -> 2,260M a run. With it a
// kept INSERT's values evaluated in line and a file table's free slot found a word at a time
// (Disk_InsertPrepared's statement run about 6,290 instructions a row). Twelve full runs each of
// main before these three changes and after them, in turns on one core of an otherwise idle
// machine, in two sets of six (range and median): InsertSelect 0.91-1.03 (0.95) -> 0.67-0.81
// (0.74), Big_InsertSelect 0.94-1.07 (1.00) -> 0.75-1.37 (0.79; one run above 0.84),
// Disk_InsertPrepared 0.91-1.28 (1.00) -> 0.76-0.91 (0.83), InsertPrepared 0.54 -> 0.48; the
// median of the lines 0.679 -> 0.662, the highest line median after 0.92 (CountAll).
//
// Then, 2026-12-18, the Linked_ lines: writes of memory tables linked by foreign keys that delete
// on cascade, at show size (FKPOS, AUSPOS's shape, below FKKOPF, AUSKOPF's; the chain KETTE3
// below KETTE2 below KETTE1; SQLite with its foreign keys on), before -> after a write of such a
// table opens a cursor on every table its key actions can reach before it takes the lock the
// linked tables share. Three rounds of three runs each of the program before and after, taken in
// turns on one core of a machine at load 3-9 with builds running: Korbis's CPU time a round
// (median of each round's three) and Korbis / SQLite (median of the nine runs):
//   10,000 prepared INSERTs into the child    60.6 / 52.5 / 47.5 -> 76.8 / 51.9 / 66.3 ms,
//     (its key checked in the parent)         1.37 -> 2.03
//   UPDATE one child row 10,000x              83.1 / 77.2 / 62.0 -> 93.8 / 65.9 / 81.4 ms,
//                                             2.06 -> 2.69
//   DELETE one parent row 1,000x (its 20      15.6 / 16.4 / 14.0 -> 22.7 / 17.2 / 18.5 ms,
//     child rows on cascade)                  0.35 -> 0.49
//   the same through the chain (20 rows at    196 / 135 / 145 -> 327 / 193 / 259 ms,
//     each of the two levels below)           1.52 -> 2.21
//   INSERT ... SELECT (30,000 rows)           148 / 104 / 119 -> 146 / 136 / 121 ms, 4.63 -> 4.64
//   UPDATE many (15,000 rows, key kept)       67.0 / 47.0 / 58.9 -> 68.6 / 58.9 / 57.0 ms,
//                                             10.1 -> 9.5
// Sampled after: opening those cursors and closing them is 28% of the prepared INSERTs' round,
// 24% of the UPDATEs', 29% of the parent's deletes and 45% through the chain (each cascaded
// delete below the parent opens its own set again). INSERT ... SELECT and UPDATE many open them
// once a statement (their rows posted in one run): unchanged within the scatter. Left there, far
// above the same statements on SCRATCH (0.74 and 0.6): the key check of each row, 85% of INSERT
// ... SELECT and 91% of UPDATE many, opens a cursor on the parent (about a third of the check),
// plans an index search for a condition made for the row (15%) and locates the parent's row
// (28%); UPDATE many checks the parent though it leaves the key's columns as they are.
//
// Then, the same day: a write opens nothing ahead where no session holds any name as it begins
// (its own opens under the lock are then refused at once where a hold came meanwhile). Three
// runs each in turns on one core, Korbis's median CPU time, the program before the opens ahead /
// with them / now: prepared INSERTs 33.3 / 46.4 / 30.7-30.8 ms, UPDATE one 43.0 / 55.9 /
// 42.9-43.2, DELETE parent 10.7 / 14.0 / 10.1-10.7, through the chain 101.7 / 175.3 / 98.1-102.0;
// INSERT ... SELECT and UPDATE many unchanged (78.6-80.8 and 37.5-39.5): each line back where it
// was before the opens ahead.
//
// Then, 2026-12-18, a write's key checks and key actions prepared once: a row's parent is found
// by one search of the parent's primary index (the row's key copied into a record of the parent
// kept for it, where the key's columns are integers of the parent key's types) through a cursor
// the write keeps, for INSERT ... SELECT and UPDATE from the statement's first run to its last; a
// cascade takes its cursor on each level once; the kept cursors are closed when the write ends and
// opened again by the next without a new copy of their unchanged definitions; a changed row whose
// key columns stay as they were is not looked up in its parent. Six rounds of the Linked_ lines,
// main before and after taken in turns on one core of a machine at load 25-32 that was building at
// once (Korbis / SQLite: range and median of the six; Korbis's median CPU time; callgrind's
// instructions of Korbis's measured rounds, per row or statement):
//   10,000 prepared INSERTs into the child    1.23-1.47 (1.26) -> 0.40-0.53 (0.46), 41.7 -> 13.2 ms,
//                                             32,960 -> 8,810 an INSERT
//   UPDATE one child row 10,000x              1.48-1.85 (1.57) -> 0.61-0.80 (0.72), 62.2 -> 20.9 ms,
//                                             43,660 -> 15,880 an UPDATE
//   DELETE one parent row 1,000x              0.27-0.38 (0.36) -> 0.27-0.34 (0.33), 12.9 -> 10.6 ms,
//                                             106,900 -> 90,200 a DELETE
//   the same through the chain                1.04-1.24 (1.10) -> 0.60-0.84 (0.74), 113.5 -> 74.5 ms,
//                                             1,096,000 -> 658,000 a DELETE
//   INSERT ... SELECT (30,000 rows)           4.00-4.95 (4.30) -> 0.49-0.58 (0.51), 90.7 -> 11.0 ms,
//                                             30,160 -> 3,430 a row
//   UPDATE many (15,000 rows, key kept)       7.03-9.25 (8.31) -> 0.28-0.51 (0.39), 43.1 -> 2.1 ms,
//                                             29,570 -> 1,910 a row
// Left of a prepared INSERT's key check: opening the parent's cursor again 1,620 instructions, the
// search 860 (with its look at the cursor's filters and the index definitions), the close at the
// write's end 870. The other lines: two full runs of both programs in turns (and four more of the
// Big_ lines that differed most) within the machine's scatter; their instructions (short fixture,
// each line alone) within 0.1%, except a memory table's prepared INSERT +19 an INSERT (+0.4%; the
// test of the table's links in each write 6 of them), DELETE one and UPDATE one +27 (+0.2%).
// Then, 2026-12-18, InsertPrepared, 1.25-1.45 times its time before the last round (13f4537) at
// 1.6% more instructions: the round's 30,000 prepared INSERTs counted with callgrind and its
// cache model (13f4537 -> 0e9ec2c4): instructions 149.5M -> 151.8M, first-level instruction
// cache misses 1.08M -> 1.66M (36 -> 55 a row), data cache misses 0.70M -> 0.69M, last-level
// misses and mispredicted branches (25.1M, the whole process) the same, page faults the same
// (1,148, perf's software counter). The time went to instruction fetches: the misses grew in
// functions whose code is unchanged (the INSERT's value writes 1 -> 6 a row, the key's leaf
// search and entry insert, ExecSQL, 1 -> 3), so the insert's code is at the edge of the 32 KB
// instruction cache and the last round's additions on its way (a write's linked-tables scope,
// about 80 instructions a row, and the code moved by them) make some of its lines evict each
// other. Tried: an unlinked table's write leaving that scope at once (10 instructions a row
// less): 1.52M misses, the conflicts moved to other functions (ExecuteQuery, the page give-back);
// not kept. Mended the same day by the layout: the insert's path took 343 code lines (21 KB, a
// row's instructions counted with --dump-instr), far below the cache's 512, but lld laid its
// functions out in the order of their objects, where eleven of them fell into one set of the
// eight-way cache. Now the functions of a row's way through the INSERT are marked hot and the link
// keeps the hot ones together and the compiler's cold parts apart (lld's
// -z keep-text-section-prefix, in the top CMakeLists), and the write's look at its linked tables
// keeps only its common case in the constructor (the opens ahead and their closes out of line,
// cold). The measured INSERTs (callgrind from TKRBQuery::ExecSQL on, 30,000 of them; instructions,
// first-level instruction cache misses a row):
//   13f4537                                         137.5M, 33.0
//   main before                                     140.4M, 54.1
//   the linked tables' rare part out of line only   140.1M, 60.6
//   and the path's functions marked hot             140.1M, 38.1
//   and the hot ones kept together at the link      140.1M, 15.9 (the most lines in a set 9)
// In turns on one core, 40 rounds of the three programs at load 13-17 (Korbis / SQLite, median and
// range; Korbis's median CPU time): 13f4537 0.540 (0.47-0.91) 6.20 ms, main before 0.547
// (0.32-0.85) 6.31 ms, now 0.509 (0.37-0.68) 5.91 ms; 30 rounds at load 16-21 0.565 / 0.545 /
// 0.526. (Main before was no longer slower in time than 13f4537 on the day: at load 4-10
// 0.541-0.544 against 0.567-0.571, the medians of three runs of 30-40 rounds; its misses were.)
// The other lines: four full runs of sql_bench and three of disk_bench, main before and now in
// turns, and the lines that differed by more than 5% again in 6-10 rounds alone, within the
// machine's scatter except Linked_InsertPrepared 0.573 -> 0.471, Disk_InsertPrepared 0.81 ->
// 0.78 and Big_InsertSelect 0.93 -> 0.83. The delete through the chain (94,000 instructions a
// DELETE, a path far larger than the cache) misses 51.9M -> 54.0M (+4%) at the same time,
// 0.887 -> 0.882 by 20 rounds taken in both orders (0.847 -> 0.884 in the first ten);
// Linked_InsertSelect 0.89M -> 1.22M misses at the same time (0.512 -> 0.516);
// disk_bench's look-up 0.843 -> 0.858 by 16 rounds in both orders (CPU time 12-19 us a look-up
// in either, 0.827 -> 0.924 in the first eight), its misses on 3.74% -> 3.68% of the same
// instructions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench/bench_short.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"
#include "engine/components/table_component.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/database_data.h"
#include "platform/db/field.h"

namespace {

using namespace krb;

const int kExhibitors = kwbench::Size(1500, 50);
const int kPositions = kwbench::Size(30000, 1000);
// The bigger size: AUSPOS 200,000 rows, AUSKOPF in the same proportion.
const int kBigExhibitors = kwbench::Size(10000, 100);
const int kBigPositions = kwbench::Size(200000, 2000);
constexpr int kClubs = 40;

int Points(int i) { return 90 + (i * 7) % 8; }
std::string Breed(int i) { return "R" + std::to_string((i * 13) % 120); }

void Lite(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("SQLite: " + text + " in " + sql);
  }
}

// Tables linked by foreign keys that delete on cascade, filled from AUSKOPF and AUSPOS by the
// lines that use them: FKPOS (AUSPOS's shape) below FKKOPF (AUSKOPF's), and a chain of three
// levels, KETTE3 below KETTE2 (by its whole key) below KETTE1.
#define LINKED_PARENT(name) "create table " name " (AUSNR integer not null, NAME varchar(30), VER_NR integer, primary key (AUSNR))"
#define LINKED_CHILD(name, key, parent)                                                                             \
  "create table " name " (KEY1_AUSNR integer not null, KEY1_POSNR integer not null, KEY3_KAEFIGNR integer, "       \
  "PUNKTE integer, RASSE varchar(5), primary key (KEY1_AUSNR, KEY1_POSNR), foreign key (" key ") references " parent \
  " on delete cascade)"
const char* const kLinkedTables[] = {LINKED_PARENT("FKKOPF"), LINKED_CHILD("FKPOS", "KEY1_AUSNR", "FKKOPF"),
                                     LINKED_PARENT("KETTE1"), LINKED_CHILD("KETTE2", "KEY1_AUSNR", "KETTE1"),
                                     LINKED_CHILD("KETTE3", "KEY1_AUSNR, KEY1_POSNR", "KETTE2")};
#undef LINKED_PARENT
#undef LINKED_CHILD

// The tables AUSKOPF, AUSPOS and VEREIN (the clubs of the exhibitors) of one size in Korbis and in
// SQLite, and SCRATCH, a table of AUSPOS's shape that the changing lines fill and empty. A
// database file of each engine lives in a temporary folder when `on_disk`; the tables linked by
// foreign keys (kLinkedTables) are made, empty, when `linked`.
struct Fixture {
  Fixture(const char* alias, int exhibitors, int positions, bool on_disk, bool linked = false)
      : Alias(alias), Exhibitors(exhibitors), Positions(positions), OnDisk(on_disk) {
    InitializeDatabaseDataList();
    database.SetDatabaseName(Alias);
    std::string lite_file = ":memory:";
    if (on_disk) {
      std::string pattern = (std::filesystem::temp_directory_path() / "krbsqlbench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
      folder = pattern;
      database.SetDatabaseFileName(folder + "/sqlbench.vlt");
      database.CreateDatabase();
      lite_file = folder + "/sqlbench.sqlite";
    } else {
      database.SetInMemory(true);
    }
    database.Open();
    MakeKorbis(on_disk);
    MakeSQLite(lite_file);
    if (linked) MakeLinked();
  }
  ~Fixture() {
    sqlite3_close(lite);
    database.Close();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  static void AddField(TKRBTable& t, const char* name, std::uint8_t type, int size = 0) {
    TKRBAdvFieldDef& f = t.AdvFieldDefs.Add();
    f.Name = name;
    f.DataType = type;
    f.Size = size;
  }

  // The row `i` of AUSPOS: its exhibitor and position make the key.
  int Exhibitor(int i) const { return 1 + i % Exhibitors; }
  int Position(int i) const { return i / Exhibitors; }

  void MakeKorbis(bool on_disk) {
    if (on_disk) database.StartTransaction();
    TKRBTable v;
    v.SetDatabaseName(Alias);
    v.SetTableName("VEREIN");
    AddField(v, "VER_NR", aftInteger);
    AddField(v, "NAME", aftVarchar, 30);
    v.IndexDefs().Add("PK_VEREIN", "VER_NR", {db::ixPrimary});
    v.CreateTable();
    v.Open();
    for (int i = 0; i < kClubs; ++i) {
      v.Append();
      v.FieldByName("VER_NR").SetAsInteger(i);
      v.FieldByName("NAME").SetAsString("Verein " + std::to_string(i));
      v.Post();
    }
    v.Close();
    TKRBTable k;
    k.SetDatabaseName(Alias);
    k.SetTableName("AUSKOPF");
    AddField(k, "AUSNR", aftInteger);
    AddField(k, "NAME", aftVarchar, 30);
    AddField(k, "VER_NR", aftInteger);
    k.IndexDefs().Add("PK_AUSKOPF", "AUSNR", {db::ixPrimary});
    k.CreateTable();
    k.Open();
    for (int i = 1; i <= Exhibitors; ++i) {
      k.Append();
      k.FieldByName("AUSNR").SetAsInteger(i);
      k.FieldByName("NAME").SetAsString("Aussteller " + std::to_string(i));
      k.FieldByName("VER_NR").SetAsInteger(i % kClubs);
      k.Post();
    }
    k.Close();
    for (const char* name : {"AUSPOS", "SCRATCH"}) {
      TKRBTable p;
      p.SetDatabaseName(Alias);
      p.SetTableName(name);
      AddField(p, "KEY1_AUSNR", aftInteger);
      AddField(p, "KEY1_POSNR", aftInteger);
      AddField(p, "KEY3_KAEFIGNR", aftInteger);
      AddField(p, "PUNKTE", aftInteger);
      AddField(p, "RASSE", aftVarchar, 5);
      p.IndexDefs().Add(std::string("PK_") + name, "KEY1_AUSNR;KEY1_POSNR", {db::ixPrimary});
      p.CreateTable();
      if (std::string(name) == "SCRATCH") break;
      p.Open();
      for (int i = 0; i < Positions; ++i) {
        p.Append();
        p.FieldByName("KEY1_AUSNR").SetAsInteger(Exhibitor(i));
        p.FieldByName("KEY1_POSNR").SetAsInteger(Position(i));
        p.FieldByName("KEY3_KAEFIGNR").SetAsInteger(i + 1);
        p.FieldByName("PUNKTE").SetAsInteger(Points(i));
        p.FieldByName("RASSE").SetAsString(Breed(i));
        p.Post();
      }
      p.Close();
    }
    if (on_disk) database.Commit();
  }

  void MakeSQLite(const std::string& file) {
    sqlite3_open(file.c_str(), &lite);
    Lite(lite,
         "CREATE TABLE VEREIN (VER_NR INTEGER PRIMARY KEY, NAME VARCHAR(30));"
         "CREATE TABLE AUSKOPF (AUSNR INTEGER PRIMARY KEY, NAME VARCHAR(30), VER_NR INTEGER);"
         "CREATE TABLE AUSPOS (KEY1_AUSNR INTEGER, KEY1_POSNR INTEGER, KEY3_KAEFIGNR INTEGER, "
         "PUNKTE INTEGER, RASSE VARCHAR(5), PRIMARY KEY (KEY1_AUSNR, KEY1_POSNR));"
         "CREATE TABLE SCRATCH (KEY1_AUSNR INTEGER, KEY1_POSNR INTEGER, KEY3_KAEFIGNR INTEGER, "
         "PUNKTE INTEGER, RASSE VARCHAR(5), PRIMARY KEY (KEY1_AUSNR, KEY1_POSNR));"
         "BEGIN");
    for (int i = 0; i < kClubs; ++i)
      Lite(lite, "INSERT INTO VEREIN VALUES (" + std::to_string(i) + ", 'Verein " + std::to_string(i) + "')");
    for (int i = 1; i <= Exhibitors; ++i)
      Lite(lite, "INSERT INTO AUSKOPF VALUES (" + std::to_string(i) + ", 'Aussteller " + std::to_string(i) + "', " +
                     std::to_string(i % kClubs) + ")");
    for (int i = 0; i < Positions; ++i)
      Lite(lite, "INSERT INTO AUSPOS VALUES (" + std::to_string(Exhibitor(i)) + ", " + std::to_string(Position(i)) +
                     ", " + std::to_string(i + 1) + ", " + std::to_string(Points(i)) + ", '" + Breed(i) + "')");
    Lite(lite, "COMMIT");
  }

  // The same text in both engines, SQLite checking its foreign keys as Korbis does.
  void MakeLinked() {
    Lite(lite, "PRAGMA foreign_keys = ON");
    for (const char* sql : kLinkedTables) {
      KorbisExec(sql);
      Lite(lite, sql);
    }
  }

  void KorbisExec(const std::string& sql) {
    TKRBQuery q;
    q.SetDatabaseName(Alias);
    q.SQL().Add(sql);
    q.ExecSQL();
  }

  std::string Alias;
  int Exhibitors;
  int Positions;
  bool OnDisk;
  std::string folder;
  TKRBDatabase database;
  sqlite3* lite = nullptr;
};

Fixture& Data() {
  static Fixture fixture("SQLBENCH", kExhibitors, kPositions, false);
  return fixture;
}

Fixture& Big() {
  static Fixture fixture("SQLBENCH200", kBigExhibitors, kBigPositions, false);
  return fixture;
}

Fixture& Disk() {
  static Fixture fixture("SQLBENCHDISK", kExhibitors, kPositions, true);
  return fixture;
}

// Show size with the tables linked by foreign keys.
Fixture& Linked() {
  static Fixture fixture("SQLBENCHFK", kExhibitors, kPositions, false, true);
  return fixture;
}

using FixtureOf = Fixture& (*)();

// The query texts: Korbis first, SQLite second.
struct Line {
  const char* Korbis;
  const char* SQLite;
};

const Line kOrderByNonIndexed{"select KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE",
                              "select KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE"};
const Line kTop10{"select top 10 KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE",
                  "select KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE limit 10"};
const Line kLeftJoin{"select AP.KEY3_KAEFIGNR, AK.NAME from AUSPOS AP left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR",
                     "select AP.KEY3_KAEFIGNR, AK.NAME from AUSPOS AP left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR"};
// The left join over an inner key without an index: AUSPOS's cage numbers (1..positions, unique)
// looked up for each exhibitor's number.
const Line kLeftJoinNoIndex{"select AK.NAME, AP.PUNKTE from AUSKOPF AK left join AUSPOS AP on AP.KEY3_KAEFIGNR = AK.AUSNR",
                            "select AK.NAME, AP.PUNKTE from AUSKOPF AK left join AUSPOS AP on AP.KEY3_KAEFIGNR = AK.AUSNR"};
const Line kGroupBy{"select RASSE, count(*), sum(PUNKTE), max(PUNKTE) from AUSPOS group by RASSE",
                    "select RASSE, count(*), sum(PUNKTE), max(PUNKTE) from AUSPOS group by RASSE"};
const Line kDistinct{"select distinct RASSE, PUNKTE from AUSPOS", "select distinct RASSE, PUNKTE from AUSPOS"};
const Line kCountAll{"select count(*) from AUSPOS", "select count(*) from AUSPOS"};
const Line kCountWhere{"select count(*) from AUSPOS where PUNKTE > 93", "select count(*) from AUSPOS where PUNKTE > 93"};
const Line kUnion{"select KEY3_KAEFIGNR from AUSPOS where PUNKTE > 92 union select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 96",
                  "select KEY3_KAEFIGNR from AUSPOS where PUNKTE > 92 union select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 96"};
const Line kExcept{"select KEY3_KAEFIGNR from AUSPOS except select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94",
                   "select KEY3_KAEFIGNR from AUSPOS except select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94"};
const Line kIntersect{"select KEY3_KAEFIGNR from AUSPOS intersect select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94",
                      "select KEY3_KAEFIGNR from AUSPOS intersect select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94"};
const Line kInSubQuery{"select NAME from AUSKOPF where AUSNR in (select KEY1_AUSNR from AUSPOS where PUNKTE = 97)",
                       "select NAME from AUSKOPF where AUSNR in (select KEY1_AUSNR from AUSPOS where PUNKTE = 97)"};
const Line kGroupByIndexed{"select KEY1_AUSNR, count(*), sum(PUNKTE), max(PUNKTE) from AUSPOS group by KEY1_AUSNR",
                           "select KEY1_AUSNR, count(*), sum(PUNKTE), max(PUNKTE) from AUSPOS group by KEY1_AUSNR"};
const Line kJoin3{"select AP.KEY3_KAEFIGNR, AK.NAME, V.NAME from AUSPOS AP join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR "
                  "left join VEREIN V on V.VER_NR = AK.VER_NR",
                  "select AP.KEY3_KAEFIGNR, AK.NAME, V.NAME from AUSPOS AP join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR "
                  "left join VEREIN V on V.VER_NR = AK.VER_NR"};
const Line kCountDistinct{"select count(distinct RASSE), count(distinct KEY3_KAEFIGNR) from AUSPOS",
                          "select count(distinct RASSE), count(distinct KEY3_KAEFIGNR) from AUSPOS"};
// A key range of the primary index with its ORDER BY, 1/15 of the rows.
const Line kKeyRange{"select KEY3_KAEFIGNR, PUNKTE from AUSPOS where KEY1_AUSNR between 101 and 200 "
                     "order by KEY1_AUSNR, KEY1_POSNR",
                     "select KEY3_KAEFIGNR, PUNKTE from AUSPOS where KEY1_AUSNR between 101 and 200 "
                     "order by KEY1_AUSNR, KEY1_POSNR"};

void Korbis(benchmark::State& state, const Line* line, FixtureOf fixture, bool live) {
  const std::string alias = fixture().Alias;
  for (auto _ : state) {
    TKRBQuery q;
    q.SetDatabaseName(alias);
    q.SetRequestLive(live);
    q.SQL().Add(line->Korbis);
    q.Open();
    std::int64_t rows = 0;
    for (q.First(); !q.Eof(); q.Next()) ++rows;
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(rows);
  }
}

void SQLite(benchmark::State& state, const Line* line, FixtureOf fixture, bool /*live*/) {
  sqlite3* db = fixture().lite;
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, line->SQLite, -1, &s, nullptr);
    std::int64_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) ++rows;
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(rows);
  }
}

// A prepared point lookup by key, 10,000 times with a new value each: one round, the rows found.
// One copy for the unmeasured and the measured rounds, with the parameter's setting inlined as it
// was when the round stood in the measured loop alone.
[[gnu::noinline, gnu::flatten]] std::int64_t KorbisPointLookupRound() {
  TKRBQuery q;
  q.SetDatabaseName("SQLBENCH");
  q.SQL().Add("select NAME from AUSKOPF where AUSNR = :A");
  q.Prepare();
  std::int64_t found = 0;
  for (int i = 0; i < 10000; ++i) {
    q.ParamByName("A").SetAsInteger(1 + i % kExhibitors);
    q.Open();
    found += q.Eof() ? 0 : 1;
    q.Close();
  }
  return found;
}

std::int64_t SQLitePointLookupRound(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "select NAME from AUSKOPF where AUSNR = ?", -1, &s, nullptr);
  std::int64_t found = 0;
  for (int i = 0; i < 10000; ++i) {
    sqlite3_bind_int(s, 1, 1 + i % kExhibitors);
    found += sqlite3_step(s) == SQLITE_ROW ? 1 : 0;
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  return found;
}

// This line is the run's first. The fixture made SQLite's tables through SQLite's own SQL, which
// left its statement code warm, and Korbis's through the table component, so Korbis's first
// query alone paid for bringing its code in (one round measured alone: 3.6 ms, the next rounds
// 3.1-3.2 ms, SQLite's first round as fast as its later ones). Each side runs one round unmeasured
// before the measured ones, and three rounds are measured, as the other prepared lines do: one
// round of 3-4 ms was one sample of each side on a shared machine. The work of a round is the
// same as before (prepare, 10,000 lookups, the statement's end).
void Korbis_PointLookup(benchmark::State& state) {
  Data();
  benchmark::DoNotOptimize(KorbisPointLookupRound());
  for (auto _ : state) {
    const std::int64_t found = KorbisPointLookupRound();
    benchmark::DoNotOptimize(found);
    state.counters["rows"] = static_cast<double>(found);  // every line has the counter (csv needs it)
  }
}

void SQLite_PointLookup(benchmark::State& state) {
  sqlite3* db = Data().lite;
  benchmark::DoNotOptimize(SQLitePointLookupRound(db));
  for (auto _ : state) {
    const std::int64_t found = SQLitePointLookupRound(db);
    benchmark::DoNotOptimize(found);
    state.counters["rows"] = static_cast<double>(found);
  }
}

// Prepared statements run 10,000 times (`Runs`) with the parameters A, B (a key of AUSPOS, row
// by row through the table) and C (a value); each statement's Korbis text names them, its
// SQLite text has them as ?1, ?2, ?3. A statement with a result is opened, the others executed.
struct Prepared {
  const char* Korbis;
  const char* SQLite;
  bool Result;
  int Runs;
  bool Transaction;  // all runs in one transaction (Korbis has transactions on disk only)
};

// Row `i` of the runs: a spread of AUSPOS's rows, each taken once within one pass over the table.
int SpreadRow(const Fixture& f, int i) { return static_cast<int>((static_cast<std::int64_t>(i) * 7919) % f.Positions); }

const Prepared kPointLookupPos{"select PUNKTE from AUSPOS where KEY1_AUSNR = :A and KEY1_POSNR = :B",
                               "select PUNKTE from AUSPOS where KEY1_AUSNR = ?1 and KEY1_POSNR = ?2", true, kwbench::Size(10000, 500),
                               false};
// The point lookup with the exhibitor's name: a prepared join.
const Prepared kPointJoinPos{"select AP.PUNKTE, AK.NAME from AUSPOS AP join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR "
                             "where AP.KEY1_AUSNR = :A and AP.KEY1_POSNR = :B",
                             "select AP.PUNKTE, AK.NAME from AUSPOS AP join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR "
                             "where AP.KEY1_AUSNR = ?1 and AP.KEY1_POSNR = ?2",
                             true, kwbench::Size(2000, 200), false};
const Prepared kInsertPrepared{"insert into SCRATCH values (:A, :B, :C, 93, 'R1')",
                               "insert into SCRATCH values (?1, ?2, ?3, 93, 'R1')", false, kwbench::Size(10000, 500), true};
const Prepared kUpdateOne{"update SCRATCH set PUNKTE = :C where KEY1_AUSNR = :A and KEY1_POSNR = :B",
                          "update SCRATCH set PUNKTE = ?3 where KEY1_AUSNR = ?1 and KEY1_POSNR = ?2", false, kwbench::Size(10000, 500), false};
const Prepared kDeleteOne{"delete from SCRATCH where KEY1_AUSNR = :A and KEY1_POSNR = :B",
                          "delete from SCRATCH where KEY1_AUSNR = ?1 and KEY1_POSNR = ?2", false, kwbench::Size(10000, 500), false};
// Writes of tables linked by foreign keys: a child row inserted (its key checked in the parent)
// and changed; a parent row deleted with the 20 child rows of its exhibitor (and their 20 rows
// below in the chain). The first runs' exhibitors are all different (7919 is prime to both sizes'
// exhibitor counts), so each delete finds its row.
const Prepared kLinkedInsert{"insert into FKPOS values (:A, :B, :C, 93, 'R1')", "insert into FKPOS values (?1, ?2, ?3, 93, 'R1')",
                             false, kwbench::Size(10000, 500), false};
const Prepared kLinkedUpdateOne{"update FKPOS set PUNKTE = :C where KEY1_AUSNR = :A and KEY1_POSNR = :B",
                                "update FKPOS set PUNKTE = ?3 where KEY1_AUSNR = ?1 and KEY1_POSNR = ?2", false,
                                kwbench::Size(10000, 500), false};
const Prepared kLinkedDeleteParent{"delete from FKKOPF where AUSNR = :A", "delete from FKKOPF where AUSNR = ?1", false,
                                   kwbench::Size(1000, 40), false};
const Prepared kChainDeleteParent{"delete from KETTE1 where AUSNR = :A", "delete from KETTE1 where AUSNR = ?1", false,
                                  kwbench::Size(1000, 40), false};

// What a changing line starts from (outside the measured time): SCRATCH empty, or a copy of
// AUSPOS; FKKOPF a copy of AUSKOPF and FKPOS empty (LinkedEmpty) or a copy of AUSPOS (Linked);
// the chain KETTE1-3 copies of AUSKOPF, AUSPOS and AUSPOS.
enum class Start { None, Empty, Copy, LinkedEmpty, Linked, Chain };

struct Copied {
  const char* table;
  const char* source;  // nullptr: left empty
};

// Empties `tables` in both engines, the last (the children) first, then fills them from their
// sources, the first (the parents) first.
void Refill(Fixture& f, std::initializer_list<Copied> tables) {
  for (auto t = std::rbegin(tables); t != std::rend(tables); ++t) {
    const std::string sql = std::string("delete from ") + t->table;
    f.KorbisExec(sql);
    Lite(f.lite, sql);
  }
  for (const Copied& t : tables) {
    if (t.source == nullptr) continue;
    const std::string sql = std::string("insert into ") + t.table + " select * from " + t.source;
    f.KorbisExec(sql);
    Lite(f.lite, sql);
  }
}

void Prepare(Fixture& f, Start start) {
  switch (start) {
    case Start::None: return;
    case Start::Empty: return Refill(f, {{"SCRATCH", nullptr}});
    case Start::Copy: return Refill(f, {{"SCRATCH", "AUSPOS"}});
    case Start::LinkedEmpty: return Refill(f, {{"FKKOPF", "AUSKOPF"}, {"FKPOS", nullptr}});
    case Start::Linked: return Refill(f, {{"FKKOPF", "AUSKOPF"}, {"FKPOS", "AUSPOS"}});
    case Start::Chain: return Refill(f, {{"KETTE1", "AUSKOPF"}, {"KETTE2", "AUSPOS"}, {"KETTE3", "AUSPOS"}});
  }
}

// Runs `body` (which gives the count of rows found or changed) once a round, each round from
// `start` made outside the measured time.
template <typename Body>
void Measured(benchmark::State& state, Fixture& f, Start start, Body body) {
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(f, start);
    state.ResumeTiming();
    const std::int64_t rows = body();
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(rows);
  }
}

void KorbisPrepared(benchmark::State& state, const Prepared* p, FixtureOf fixture, Start start) {
  Fixture& f = fixture();
  Measured(state, f, start, [&] {
    TKRBQuery q;
    q.SetDatabaseName(f.Alias);
    q.SQL().Add(p->Korbis);
    q.Prepare();
    const bool transaction = p->Transaction && f.OnDisk;
    const bool position = q.Params().FindParam("B") != nullptr;  // a parent's key has none
    if (transaction) f.database.StartTransaction();
    std::int64_t found = 0;
    for (int i = 0; i < p->Runs; ++i) {
      const int row = SpreadRow(f, i);
      q.ParamByName("A").SetAsInteger(f.Exhibitor(row));
      if (position) q.ParamByName("B").SetAsInteger(f.Position(row));
      if (q.Params().FindParam("C") != nullptr) q.ParamByName("C").SetAsInteger(i);
      if (p->Result) {
        q.Open();
        found += q.Eof() ? 0 : 1;
        q.Close();
      } else {
        q.ExecSQL();
        found += q.RowsAffected();
      }
    }
    if (transaction) f.database.Commit(false);
    return found;
  });
}

void SQLitePrepared(benchmark::State& state, const Prepared* p, FixtureOf fixture, Start start) {
  Fixture& f = fixture();
  Measured(state, f, start, [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(f.lite, p->SQLite, -1, &s, nullptr);
    if (p->Transaction) Lite(f.lite, "BEGIN");
    std::int64_t found = 0;
    const bool value = sqlite3_bind_parameter_count(s) >= 3;
    const bool position = sqlite3_bind_parameter_count(s) >= 2;
    for (int i = 0; i < p->Runs; ++i) {
      const int row = SpreadRow(f, i);
      sqlite3_bind_int(s, 1, f.Exhibitor(row));
      if (position) sqlite3_bind_int(s, 2, f.Position(row));
      if (value) sqlite3_bind_int(s, 3, i);
      if (p->Result) {
        found += sqlite3_step(s) == SQLITE_ROW ? 1 : 0;
      } else {
        sqlite3_step(s);
        found += sqlite3_changes(f.lite);
      }
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (p->Transaction) Lite(f.lite, "COMMIT");
    return found;
  });
}

// One changing statement (the same text in both) on SCRATCH prepared as `start` says.
void KorbisChange(benchmark::State& state, const char* sql, FixtureOf fixture, Start start) {
  Fixture& f = fixture();
  Measured(state, f, start, [&] {
    TKRBQuery q;
    q.SetDatabaseName(f.Alias);
    q.SQL().Add(sql);
    q.ExecSQL();
    return static_cast<std::int64_t>(q.RowsAffected());
  });
}

void SQLiteChange(benchmark::State& state, const char* sql, FixtureOf fixture, Start start) {
  Fixture& f = fixture();
  Measured(state, f, start, [&] {
    Lite(f.lite, sql);
    return static_cast<std::int64_t>(sqlite3_changes(f.lite));
  });
}

// The changing lines measured 2026-12-14 before -> after a prepared statement keeps its parse
// tree and its open table between runs (CPU time Korbis / SQLite; a shared machine at load
// 10-15, so each "after" is the range of three or four runs):
//   10,000 prepared INSERTs 11 -> 2.2-3.4; in a database file's transaction 167 -> 13-18 (the
//     disk layer's table lock taken and released in the file for every row is most of the rest)
//   UPDATE one row 10,000x 6.4 -> 2.6-4.3 and DELETE one row 10,000x 9.0 -> 1.8-2.6 (most of the
//     rest: the storage layer's record search for the one row)
//   unchanged paths, for reference: INSERT one row 14-39 (a new query parses and opens the table:
//     0.2-0.5 ms against 0.014 ms); INSERT ... SELECT 6.6-13, Big_ 10-14 (the storage layer's
//     row insert, each key checked twice); UPDATE many 4.6-9.0, Big_ 4.9-7.1 (row by row; the
//     storage layer checks and rewrites the unchanged key of every row); DELETE many 1.3-1.7,
//     Big_ 1.2-1.6.
const char* const kInsertOne = "insert into SCRATCH values (1, 1, 1, 93, 'R1')";
const char* const kInsertSelect = "insert into SCRATCH select * from AUSPOS";
const char* const kUpdateMany = "update SCRATCH set PUNKTE = PUNKTE + 1 where PUNKTE > 93";
const char* const kDeleteMany = "delete from SCRATCH where PUNKTE = 93";
const char* const kLinkedInsertSelect = "insert into FKPOS select * from AUSPOS";
const char* const kLinkedUpdateMany = "update FKPOS set PUNKTE = PUNKTE + 1 where PUNKTE > 93";

#define SQL_LINE_OF(name, line, fixture, live)                                                          \
  BENCHMARK_CAPTURE(Korbis, name, &line, &fixture, live)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(0.2)); \
  BENCHMARK_CAPTURE(SQLite, name, &line, &fixture, live)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(0.2))
#define SQL_LINE(name, line) SQL_LINE_OF(name, line, Data, false)
#define PREPARED_LINE(name, p, fixture, start)                                                    \
  BENCHMARK_CAPTURE(KorbisPrepared, name, &p, &fixture, start)->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(SQLitePrepared, name, &p, &fixture, start)->Unit(benchmark::kMillisecond)->Iterations(3)
#define CHANGE_LINE_N(name, sql, fixture, start, runs, unit)                                           \
  BENCHMARK_CAPTURE(KorbisChange, name, sql, &fixture, start)->Unit(unit)->Iterations(runs); \
  BENCHMARK_CAPTURE(SQLiteChange, name, sql, &fixture, start)->Unit(unit)->Iterations(runs)
#define CHANGE_LINE(name, sql, fixture, start) CHANGE_LINE_N(name, sql, fixture, start, 5, benchmark::kMillisecond)

BENCHMARK(Korbis_PointLookup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SQLite_PointLookup)->Unit(benchmark::kMillisecond)->Iterations(3);
SQL_LINE(OrderByNonIndexed, kOrderByNonIndexed);
SQL_LINE(Top10, kTop10);
SQL_LINE(LeftJoin, kLeftJoin);
SQL_LINE(GroupBy, kGroupBy);
SQL_LINE(Distinct, kDistinct);
SQL_LINE(CountAll, kCountAll);
SQL_LINE(CountWhere, kCountWhere);
SQL_LINE(Union, kUnion);
SQL_LINE(Except, kExcept);
SQL_LINE(Intersect, kIntersect);
SQL_LINE(InSubQuery, kInSubQuery);

// Show size, further lines.
PREPARED_LINE(PointLookupPos, kPointLookupPos, Data, Start::None);
PREPARED_LINE(PointJoinPos, kPointJoinPos, Data, Start::None);
SQL_LINE(GroupByIndexed, kGroupByIndexed);
SQL_LINE(Join3, kJoin3);
SQL_LINE(LeftJoinNoIndex, kLeftJoinNoIndex);
SQL_LINE(CountDistinct, kCountDistinct);
SQL_LINE(KeyRange, kKeyRange);
SQL_LINE_OF(KeyRangeLive, kKeyRange, Data, true);
// A statement of a few microseconds: enough runs for a steady figure.
CHANGE_LINE_N(InsertOne, kInsertOne, Data, Start::Empty, 2000, benchmark::kMicrosecond);
PREPARED_LINE(InsertPrepared, kInsertPrepared, Data, Start::Empty);
CHANGE_LINE(InsertSelect, kInsertSelect, Data, Start::Empty);
PREPARED_LINE(UpdateOne, kUpdateOne, Data, Start::Copy);
CHANGE_LINE(UpdateMany, kUpdateMany, Data, Start::Copy);
PREPARED_LINE(DeleteOne, kDeleteOne, Data, Start::Copy);
CHANGE_LINE(DeleteMany, kDeleteMany, Data, Start::Copy);

// The database files.
PREPARED_LINE(Disk_PointLookupPos, kPointLookupPos, Disk, Start::None);
SQL_LINE_OF(Disk_KeyRange, kKeyRange, Disk, false);
PREPARED_LINE(Disk_InsertPrepared, kInsertPrepared, Disk, Start::Empty);

// 200,000 rows.
PREPARED_LINE(Big_PointLookupPos, kPointLookupPos, Big, Start::None);
SQL_LINE_OF(Big_OrderByNonIndexed, kOrderByNonIndexed, Big, false);
SQL_LINE_OF(Big_Top10, kTop10, Big, false);
SQL_LINE_OF(Big_LeftJoin, kLeftJoin, Big, false);
SQL_LINE_OF(Big_Join3, kJoin3, Big, false);
SQL_LINE_OF(Big_LeftJoinNoIndex, kLeftJoinNoIndex, Big, false);
SQL_LINE_OF(Big_GroupBy, kGroupBy, Big, false);
SQL_LINE_OF(Big_GroupByIndexed, kGroupByIndexed, Big, false);
SQL_LINE_OF(Big_Distinct, kDistinct, Big, false);
SQL_LINE_OF(Big_CountDistinct, kCountDistinct, Big, false);
SQL_LINE_OF(Big_KeyRange, kKeyRange, Big, false);
SQL_LINE_OF(Big_KeyRangeLive, kKeyRange, Big, true);
CHANGE_LINE(Big_InsertSelect, kInsertSelect, Big, Start::Empty);
CHANGE_LINE(Big_UpdateMany, kUpdateMany, Big, Start::Copy);
CHANGE_LINE(Big_DeleteMany, kDeleteMany, Big, Start::Copy);

// Show size, writes of tables linked by foreign keys (last, so that the lines before run as they
// did without them).
PREPARED_LINE(Linked_InsertPrepared, kLinkedInsert, Linked, Start::LinkedEmpty);
PREPARED_LINE(Linked_UpdateOne, kLinkedUpdateOne, Linked, Start::Linked);
PREPARED_LINE(Linked_DeleteParent, kLinkedDeleteParent, Linked, Start::Linked);
PREPARED_LINE(Linked_DeleteParentChain, kChainDeleteParent, Linked, Start::Chain);
CHANGE_LINE(Linked_InsertSelect, kLinkedInsertSelect, Linked, Start::LinkedEmpty);
CHANGE_LINE(Linked_UpdateMany, kLinkedUpdateMany, Linked, Start::Linked);

}  // namespace

BENCHMARK_MAIN();
