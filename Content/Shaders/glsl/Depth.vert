// Depth of the scene from the view, or (SHADOW_PASS) from the light; the flag defines pick
// skinning, instancing, wind and grass as the object shader does.
uniform vec4 MaxD; // pass value, camera x, wind time, camera z
uniform mat4 mWorldViewProj;
#if defined(USE_WIND) || defined(USE_GRASS)
uniform mat4 mWorld;
uniform vec4 mAlphaOverride;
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
#elif defined(USE_WIND) || defined(USE_GRASS)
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
