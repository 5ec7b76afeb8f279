/*
 * Holds its Low by value, so Low must be complete here.
 */
#pragma once

#include "low/Low.h"

struct High
{
    Low part;
};
