/*
 * Keeps the one shared set of service hooks, made on first call.
 */
#include "visuals/VisualsServices.h"

VisualsServices& visualsServices()
{
    static VisualsServices services;
    return services;
}
