// Depth of the scene from the view, or (SHADOW_PASS) from the light; the flag defines pick
// skinning, instancing, wind and grass as the object shader does.
// Grass objects' tufts (grass without wind; grass foliage is a wind mesh and sways as one).
#if defined(USE_GRASS) && !defined(USE_WIND)
#define GRASS_TUFTS
#endif
uniform vec4 MaxD; // pass value, camera x, wind time, camera z
uniform mat4 mWorldViewProj;
#if defined(USE_WIND) || defined(USE_GRASS)
uniform mat4 mWorld;
uniform vec4 mAlphaOverride; // fade, -, lowest height, 1 / height range
uniform mat4 mWindInfo;      // the flattening spheres (x, y, z, radius)
#endif
#if defined(USE_SKINNING) || defined(USE_INSTANCING)
uniform vec4 mJointTransform[207];
#endif
varying vec2 uv0;
varying float depth;

#if defined(USE_SKINNING) || defined(USE_INSTANCING)
vec3 rowsTimes(int index, vec4 p)
{
    return vec3(dot(mJointTransform[index * 3], p), dot(mJointTransform[index * 3 + 1], p),
                dot(mJointTransform[index * 3 + 2], p));
}
#endif

#ifdef GRASS_TUFTS
// A blade bends away from up to four flattening spheres (x, y, z, radius; an empty one lies
// at -10000): the nearer its root to the centre, the flatter it lies. A character presses
// with radius 0 and still clears a small circle.
vec3 grassFlatten(vec3 tip, vec3 root, float bend, float tall, mat4 spheres)
{
    vec3 pushed = tip;
    for (int i = 0; i < 4; ++i) {
        vec4 sphere = spheres[i];
        float reach = max(sphere.w, 0.6) + tall * 0.5;
        vec2 away = root.xz - sphere.xz;
        float d = length(away);
        if (d >= reach || abs(root.y - sphere.y) > reach + tall)
            continue;
        float press = (1.0 - d / reach) * bend;
        vec2 direction = d > 0.0001 ? away / d : vec2(1.0, 0.0);
        pushed.xz += direction * press * tall;
        pushed.y -= press * tall * 0.8;
    }
    pushed.y = max(pushed.y, root.y + 0.05 * bend * tall);
    return pushed;
}

// Tufts thin out with distance: each keeps its size up to its distance class and shrinks
// into its root over the last fifth of it.
float grassKeep(vec3 root, vec2 eye, float distanceClass)
{
    float seen = length(root.xz - eye);
    return clamp((distanceClass - seen) / max(distanceClass * 0.2, 1.0), 0.0, 1.0);
}
#endif

void main()
{
    vec4 position = gl_Vertex;
#ifdef USE_SKINNING
    vec4 joints = floor(gl_Color * 255.0 + 0.5);
    vec3 weights = gl_MultiTexCoord2.xyz;
    vec4 w = vec4(weights, max(1.0 - weights.x - weights.y - weights.z, 0.0));
    vec3 skinned = vec3(0.0);
    float total = 0.0;
    for (int k = 0; k < 4; ++k) {
        float joint = k == 0 ? joints.x : k == 1 ? joints.y : k == 2 ? joints.z : joints.w;
        float weight = k == 0 ? w.x : k == 1 ? w.y : k == 2 ? w.z : w.w;
        if (joint > 0.5) {
            skinned += rowsTimes(int(joint) - 1, position) * weight;
            total += weight;
        }
    }
    if (total > 0.0)
        position = vec4(skinned, 1.0);
#endif
#ifdef USE_INSTANCING
    // The copy number (k + 0.1) rides in the binormal's x.
    vec4 worldPos = vec4(rowsTimes(int(gl_MultiTexCoord2.x), position), 1.0);
    gl_Position = mWorldViewProj * worldPos;
#elif defined(GRASS_TUFTS)
    // As the object shader bends, sways, flattens and thins the blades.
    vec4 worldPos = mWorld * position;
    float bend = gl_MultiTexCoord2.x;
    worldPos.x += sin(MaxD.z * 1.7 + worldPos.x * 0.13 + worldPos.z * 0.11) * 0.15 * bend;
    worldPos.z += sin(MaxD.z * 1.3 + worldPos.x * 0.07) * 0.1 * bend;
    vec3 root = (mWorld * vec4(gl_MultiTexCoord1.xyz, 1.0)).xyz;
    float tall = mAlphaOverride.w > 0.0 ? 1.0 / mAlphaOverride.w : 1.0;
    worldPos.xyz = grassFlatten(worldPos.xyz, root, bend, tall, mWindInfo);
    worldPos.xyz = root + (worldPos.xyz - root) * grassKeep(root, MaxD.yw, gl_MultiTexCoord2.z);
    gl_Position = mWorldViewProj * worldPos;
#elif defined(USE_WIND)
    vec4 worldPos = mWorld * position;
    worldPos.x += sin(MaxD.z * 1.7 + worldPos.x * 0.13 + worldPos.z * 0.11) * 0.15 * clamp(position.y, 0.0, 1.0);
    gl_Position = mWorldViewProj * worldPos;
#else
    gl_Position = mWorldViewProj * position;
#endif
#ifdef SHADOW_PASS
    depth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
#else
    depth = gl_Position.w;
#endif
    uv0 = gl_MultiTexCoord0.xy;
}
