// An overlay over an object: its rim in the highlight colour. Joints come as three rows each.
uniform mat4 mWorld;
uniform mat4 mViewProj;
#ifdef USE_SKINNING
uniform vec4 mJointTransform[207];
#endif
varying vec3 worldNormal;
varying vec3 worldPosition;
varying vec2 uv0;

void main()
{
    vec4 position = gl_Vertex;
    vec3 normal = gl_Normal;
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
            int i = (int(joint) - 1) * 3;
            skinned += vec3(dot(mJointTransform[i], position), dot(mJointTransform[i + 1], position),
                            dot(mJointTransform[i + 2], position)) * weight;
            total += weight;
        }
    }
    if (total > 0.0)
        position = vec4(skinned, 1.0);
#endif
    vec4 worldPos = mWorld * position;
    worldPosition = worldPos.xyz;
    worldNormal = mat3(mWorld[0].xyz, mWorld[1].xyz, mWorld[2].xyz) * normal;
    uv0 = gl_MultiTexCoord0.xy;
    gl_Position = mViewProj * worldPos;
}
