/*
 * Refers to a High by pointer, null until set.
 */
#pragma once

#include "high/High.h"

struct Low
{
    High* owner = nullptr;
};
