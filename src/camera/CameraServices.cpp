/*
 * Holds the one service table and wraps calls into it, so an unfilled entry reads as no player or
 * false.
 */
#include "camera/CameraServices.h"

CameraServices& cameraServices()
{
    static CameraServices services;
    return services;
}

SceneObject* cameraPlayer(int index)
{
    const CameraServices& services = cameraServices();
    return services.getPlayer ? services.getPlayer(index) : nullptr;
}

int cameraPlayerCount()
{
    // Stops at the first empty index, and at 16 regardless.
    int count = 0;
    while (count < 16 && cameraPlayer(count))
        ++count;
    return count;
}

bool cameraServiceTrue(const std::function<bool()>& query) { return query && query(); }
