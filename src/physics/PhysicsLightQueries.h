#pragma once

// The light manager's look at the level: a drawn node's owner is its physics object, whose
// per-frame include and exclude lists the lights fill; a light's priority and exclusions are
// its own answers as a light source.

struct LightQueries;

void fillPhysicsLightQueries(LightQueries& queries);
