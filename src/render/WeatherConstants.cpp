/*
 * Hands out one shared instance, built on the first call.
 */
#include "render/WeatherConstants.h"

WeatherConstants& weatherConstants()
{
    static WeatherConstants constants;
    return constants;
}
