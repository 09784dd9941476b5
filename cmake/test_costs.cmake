# What the tests of each program cost, and how many shards the dearest run as (kw_add_test_shards).
#
# ctest starts the entries with the highest COST first. Without the times of an earlier run (a
# fresh clone, as in CI) it would start them in the order they were added, the dearest programs
# last, and the run would end on one long shard with the other cores idle. KW_TEST_COST_<entry>:
# the seconds the whole program's tests (or its crash campaigns, <name>_crash_tests) take in the
# sanitizer run on two cores, from a cold run's ctest output; each of its shards costs its share.
# KW_TEST_SHARDS_<entry>: more shards for a dear program, so that no shard of it runs much longer
# than the others. A program not listed costs nothing (it starts after the listed ones) and runs
# as KW_TEST_SHARDS shards.
# Measured from a cold run on two cores (four tests at once); the restore tests without the three
# minutes a file read byte by byte cost them there.
set(KW_TEST_COST_entries_tests 850)
set(KW_TEST_COST_disk_crash_tests 646)
set(KW_TEST_COST_judges_tests 488)
set(KW_TEST_COST_catalogue_tests 334)
set(KW_TEST_COST_masterdata_tests 309)
set(KW_TEST_COST_papers_tests 257)
set(KW_TEST_COST_components_crash_tests 272)
set(KW_TEST_COST_setup_tests 258)
set(KW_TEST_COST_judging_tests 257)
set(KW_TEST_COST_components_tests 190)
set(KW_TEST_COST_connect_tests 185)
set(KW_TEST_COST_disk_tests 145)
set(KW_TEST_COST_storage_tests 83)
set(KW_TEST_COST_installer_tests 58)
set(KW_TEST_COST_crypto_tests 31)
set(KW_TEST_COST_program_tests 47)
set(KW_TEST_COST_core_tests 24)
set(KW_TEST_COST_qt_tests 20)
# The disk's crash campaigns are ten long tests whose shards set nothing up: as ten shards none of
# them waits behind another. (The Qt programs keep four: each of their shards sets up a show's data
# for nearly every suite.)
set(KW_TEST_SHARDS_disk_crash_tests 10)
