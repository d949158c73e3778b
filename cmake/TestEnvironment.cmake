# Read by ctest before it starts any test: the sysop's own drive map and screen folder
# must not reach the tests (the tests that need them set them).
unset(ENV{BRIMVALE_DRIVES})
unset(ENV{BRIMVALE_DATA_DIR})
