# The master-server double the master and host tests talk to.
set(MORVALE_TEST_DEPS test_master_double)
