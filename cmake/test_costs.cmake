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
set(KW_TEST_COST_entries_tests 110)
set(KW_TEST_COST_disk_crash_tests 118)
set(KW_TEST_COST_connect_tests 60)
set(KW_TEST_COST_judges_tests 67)
set(KW_TEST_COST_components_tests 59)
set(KW_TEST_COST_masterdata_tests 49)
set(KW_TEST_COST_disk_tests 40)
set(KW_TEST_COST_catalogue_tests 40)
set(KW_TEST_COST_papers_tests 38)
set(KW_TEST_COST_setup_tests 35)
set(KW_TEST_COST_judging_tests 34)
set(KW_TEST_COST_components_crash_tests 32)
set(KW_TEST_COST_storage_tests 17)
set(KW_TEST_COST_installer_tests 12)
