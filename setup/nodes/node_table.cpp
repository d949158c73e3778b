#include "nodes/node_table.h"
