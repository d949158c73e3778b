// bh_setup: the setup editor of the door game Brimvale Hoard. Takes no arguments.
#include "config/setup_loop.h"

int main() { config::RunSetup(); }
