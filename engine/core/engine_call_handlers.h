// Declarations of every handler that the opcode table names: a service joins
// the dispatcher by its header here and its name in the table.
#pragma once

#include "engine/core/cfg_file.h"
#include "engine/core/engine_call_cases.h"
#include "engine/core/html_writer.h"
#include "engine/core/ini_file.h"
#include "engine/core/mod_adapters.h"
#include "engine/core/mod_events.h"
#include "engine/core/random.h"
#include "engine/core/sys_cmdline.h"
#include "engine/core/sys_main.h"
#include "engine/core/sys_services.h"
#include "engine/core/sys_tick.h"
#include "engine/core/sys_window.h"
#include "engine/core/vfs.h"
#include "engine/core/xml_writer.h"
#include "engine/net/sock.h"
#include "engine/physics/phys_layers.h"
#include "engine/physics/phys_track.h"
#include "engine/physics/track_line.h"
#include "engine/platform/plat_file.h"
