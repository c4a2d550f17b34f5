/*
 * Gives the password page's server record its storage, zero-filled at program start.
 */
#include "game/shell/start_seams.h"

PasswordPageServer gPasswordPageServer;
