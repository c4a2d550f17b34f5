/*
 * Keeps one process-wide hook for work steps to call.
 */
#include "engine/core/long_work.h"

namespace {

// Static storage, so null until set.
LongWorkHook sHook;

} // namespace

void LongWorkSetHook(LongWorkHook hook)
{
    sHook = hook;
}

void LongWorkStep()
{
    if (sHook != nullptr)
        sHook();
}
