# Read by ctest before it starts any test: the sysop's own drive map (variable or file) and
# screen folder must not reach the tests (the tests that need them set them).
unset(ENV{BRIMVALE_DRIVES})
# Nor the sysop's own drive map file: the user's configuration folder is one that is not there.
set(ENV{XDG_CONFIG_HOME} /nonexistent/brimvale-tools-tests)
unset(ENV{BRIMVALE_DATA_DIR})
