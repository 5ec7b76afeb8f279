// Highlights drawn over an object: its own position, skinned when USE_SKINNING is set.
uniform mat4 worldMatrix;
uniform mat4 viewMatrix;
#ifdef USE_SKINNING
uniform mat4 boneMatrices[69];
#endif
varying vec3 viewNormal;
varying vec3 viewPosition;
varying vec2 uv0;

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
    mat4 modelView = viewMatrix * worldMatrix;
    vec4 viewPos = modelView * position;
    viewPosition = viewPos.xyz;
    viewNormal = mat3(modelView[0].xyz, modelView[1].xyz, modelView[2].xyz) * normal;
    uv0 = gl_MultiTexCoord0.xy;
    gl_Position = gl_ProjectionMatrix * viewPos;
}
