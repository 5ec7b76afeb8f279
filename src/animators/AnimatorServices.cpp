/*
 * Holds the one shared set of hooks, empty until filled.
 */
#include "animators/AnimatorServices.h"

AnimatorServices& animatorServices()
{
    static AnimatorServices services;
    return services;
}
