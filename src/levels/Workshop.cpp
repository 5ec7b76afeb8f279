// (W) The workshop list, scan and mounts.
#include "levels/Workshop.h"
