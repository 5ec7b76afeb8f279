/*
 * Holds the one FeedingServices object, built on the first call.
 */
#include "gameplay/FeedingServices.h"

FeedingServices& feedingServices()
{
    static FeedingServices services;
    return services;
}
