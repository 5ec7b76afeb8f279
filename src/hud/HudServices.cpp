/*
 * Holds the one HudServices instance, created on the first call.
 */
#include "hud/HudServices.h"

HudServices& hudServices()
{
    static HudServices services;
    return services;
}
