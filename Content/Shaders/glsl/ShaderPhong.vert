// The object shader: every lit object of the world. The defines of its flag word pick the
// features; MAX_LIGHTS_PER_OBJECT comes from the light manager's limit.
uniform mat4 worldMatrix;
uniform mat4 viewMatrix;
uniform float time;
#ifdef USE_SKINNING
// Joint indices ride in the second texture set, their weights in the third.
uniform mat4 boneMatrices[69];
#endif
#ifdef USE_INSTANCING
// The copy's index rides in the fourth texture set.
uniform mat4 instanceMatrices[69];
#endif
#if defined(USE_WIND) || defined(USE_GRASS)
uniform vec4 windDirection; // xyz: direction, w: strength
#endif

varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec2 uv0;
varying vec2 uv1;
varying vec4 vertexColour;

void main()
{
    vec4 position = gl_Vertex;
    vec3 normal = gl_Normal;
#ifdef USE_SKINNING
    vec4 joints = gl_MultiTexCoord1;
    vec4 weights = gl_MultiTexCoord2;
    mat4 skin = boneMatrices[int(joints.x)] * weights.x + boneMatrices[int(joints.y)] * weights.y +
                boneMatrices[int(joints.z)] * weights.z + boneMatrices[int(joints.w)] * weights.w;
    position = skin * position;
    normal = mat3(skin[0].xyz, skin[1].xyz, skin[2].xyz) * normal;
#endif
#ifdef USE_INSTANCING
    mat4 world = instanceMatrices[int(gl_MultiTexCoord3.x)];
#else
    mat4 world = worldMatrix;
#endif
    vec4 worldPos = world * position;
#if defined(USE_WIND) || defined(USE_GRASS)
    // Vertex alpha says how freely a vertex sways: trunks and roots stay put.
    float sway = sin(time * 1.7 + worldPos.x * 0.13 + worldPos.z * 0.11) * gl_Color.a;
    worldPos.xyz += windDirection.xyz * windDirection.w * sway;
#endif
#ifdef USE_FUR
    worldPos.xyz += normal * 0.02;
#endif
    worldPosition = worldPos.xyz;
    worldNormal = mat3(world[0].xyz, world[1].xyz, world[2].xyz) * normal;
    uv0 = gl_MultiTexCoord0.xy;
    uv1 = gl_MultiTexCoord1.xy;
#if defined(USE_OCEAN) || defined(USE_RIVER)
    uv0 += vec2(time * 0.02, time * 0.035);
#endif
    vertexColour = gl_Color;
#if defined(USE_SKINNING) || defined(USE_INSTANCING) || defined(USE_WIND) || defined(USE_GRASS) || defined(USE_FUR)
    gl_Position = gl_ProjectionMatrix * (viewMatrix * worldPos);
#else
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
#endif
}
