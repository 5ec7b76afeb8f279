// A walking agent's next move over the mesh: towards a goal, or along a probed direction.
#include "navigation/NavMeshObject.h"

#include <algorithm>

using namespace irr;
using core::vector3df;

namespace {

bool samePoint(const vector3df& a, const vector3df& b) { return a.equals(b, 0.000001f); }

} // namespace

void NavMeshObject::steerCharacter(NavSteerRequest& request, vector3df& move)
{
    if (!request.agent || !m_mesh || !m_sharedQuery.hasMesh()) {
        move = vector3df(0, 0, 0);
        return;
    }
    vector3df p = request.foot;
    const vector3df& u = request.up;
    const float extents[3] = {request.extents.X, request.extents.Y, request.extents.Z};
    const float D = request.probeLength;

    // Whether a polygon lies within the extents of the point (lowered for a flyer).
    auto hasPolygon = [&](vector3df at) {
        if (request.flying)
            at.Y -= request.flyingDrop;
        const float c[3] = {at.X, at.Y, at.Z};
        if (!NavPathQuery::isUsable(c) || !m_sharedQuery.fitsTiles(c, extents))
            return false;
        dtPolyRef ref = 0;
        float nearest[3];
        m_sharedQuery.query()->findNearestPoly(c, extents, &m_sharedQuery.filter(), &ref, nearest);
        return ref != 0;
    };

    vector3df G = request.goal;
    if (request.probe) {
        vector3df n = request.probeDirection - u * request.probeDirection.dotProduct(u);
        n.normalize();
        vector3df q = n * D;
        if (request.walkStep > 0.0f && q.getLength() < request.walkStep)
            q.setLength(request.walkStep);
        const vector3df nq = vector3df(q).normalize();
        const bool found = hasPolygon(p + q);
        bool reset = false;
        if (request.stoppedTime >= 2.0f && !found) {
            // The way ahead leaves the mesh: look to both sides and back for one that does not.
            request.stoppedTime = 0.0f;
            reset = true;
            vector3df s = u.crossProduct(nq).normalize();
            if ((p + s * (2.0f * D)).getLengthSQ() > (p - s * (2.0f * D)).getLengthSQ())
                s = -s;
            const vector3df tries[] = {s, -s, -nq};
            request.fleeProbeDirection = nq;
            for (const vector3df& t : tries)
                if (hasPolygon(p + t * (2.0f * D))) {
                    request.fleeProbeDirection = t;
                    break;
                }
        }
        if (request.stoppedTime >= 2.0f && !reset) {
            G = p + q;
        } else {
            // From the side probe back towards the straight way, over two seconds.
            vector3df w = request.fleeProbeDirection;
            if (w.dotProduct(nq) > 0.0f)
                w = w + (nq - w) * core::clamp(request.stoppedTime * 0.5f, 0.0f, 1.0f);
            G = p + w.normalize() * D;
        }
    }

    NavPathQuery* query = getCharacterQuery(request.agent);
    if (!query || !query->hasMesh()) {
        move = vector3df(0, 0, 0);
        return;
    }
    if (request.flying) {
        p.Y -= request.flyingDrop;
        G.Y -= request.flyingDrop;
    }
    int note = 0;
    float start[3] = {p.X, p.Y, p.Z};
    float end[3] = {G.X, G.Y, G.Z};
    float out[3] = {p.X, p.Y, p.Z};
    query->getNextPoint(start, end, extents, request.rejectPartial, out, &note);
    vector3df M(out[0], out[1], out[2]);
    if (request.decalRetryWidth > 0.0f && samePoint(M, p)) {
        // Short of a decal the search may find a way where the decal itself has none.
        vector3df h(G.X - request.position.X, 0.0f, G.Z - request.position.Z);
        h.normalize();
        G -= h * request.decalRetryWidth;
        end[0] = G.X;
        end[1] = G.Y;
        end[2] = G.Z;
        query->getNextPoint(start, end, extents, request.rejectPartial, out, &note);
        M = vector3df(out[0], out[1], out[2]);
    }
    request.offMeshStart = false;
    if (samePoint(M, p)) {
        move = vector3df(0, 0, 0);
        return;
    }
    move = M - p;
    if (note == 4)
        request.offMeshStart = true;
}
