// Depth of the scene from the view, or (SHADOW_PASS) from the light; the flag defines pick
// skinning, instancing, wind and grass as the object shader does.
uniform mat4 worldMatrix;
uniform mat4 viewMatrix;
uniform float time;
#ifdef USE_SKINNING
uniform mat4 boneMatrices[69];
#endif
#ifdef USE_INSTANCING
uniform mat4 instanceMatrices[69];
#endif
#if defined(USE_WIND) || defined(USE_GRASS)
uniform vec4 windDirection;
#endif
varying vec2 uv0;
varying float depth;

void main()
{
    vec4 position = gl_Vertex;
#ifdef USE_SKINNING
    vec4 joints = gl_MultiTexCoord1;
    vec4 weights = gl_MultiTexCoord2;
    position = (boneMatrices[int(joints.x)] * weights.x + boneMatrices[int(joints.y)] * weights.y +
                boneMatrices[int(joints.z)] * weights.z + boneMatrices[int(joints.w)] * weights.w) * position;
#endif
#ifdef USE_INSTANCING
    vec4 worldPos = instanceMatrices[int(gl_MultiTexCoord3.x)] * position;
#else
    vec4 worldPos = worldMatrix * position;
#endif
#if defined(USE_WIND) || defined(USE_GRASS)
    worldPos.xyz += windDirection.xyz * windDirection.w *
                    sin(time * 1.7 + worldPos.x * 0.13 + worldPos.z * 0.11) * gl_Color.a;
#endif
    vec4 viewPos = viewMatrix * worldPos;
    gl_Position = gl_ProjectionMatrix * viewPos;
#ifdef SHADOW_PASS
    depth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
#else
    depth = -viewPos.z;
#endif
    uv0 = gl_MultiTexCoord0.xy;
}
