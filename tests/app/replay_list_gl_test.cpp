// The replay list driven as a user drives it.
#include "tests/support/ui_drive.h"
