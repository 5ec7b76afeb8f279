// The object shader: every lit object of the world. The defines of its flag word pick the
// features; the constant record's blocks arrive as the structures below.
// Grass objects' tufts (grass without wind; grass foliage is a wind mesh and sways as one).
#if defined(USE_GRASS) && !defined(USE_WIND)
#define GRASS_TUFTS
#endif
struct PerView
{
    vec4 mSunPosition;
    vec4 mShadowMapInfo; // shadow value, 1 / map size, seconds, 1 for a one-cascade map
    vec4 mPlayerPosition;
};
struct PerViewObject
{
    mat4 mWorld;
    mat4 mViewProj;
    mat4 mShadowWorldViewProj;
    vec4 mTextureRotate;      // cos, sin, scale u, scale v
    vec4 mTextureTranslation; // offset u, offset v, lowest height, 1 / height range
    mat4 mShadowWorldViewProj2;
    mat4 mShadowWorldViewProj3;
    mat4 mReflectionView;
};
uniform PerView vfr;
uniform PerViewObject vobj;
#if defined(USE_SKINNING) || defined(USE_INSTANCING)
// Three rows of an affine matrix per joint or instance.
uniform vec4 mJointTransform[207];
#endif

varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec2 uv0;
varying vec2 uv1;
varying vec4 vertexColour;
varying vec4 shadowPosition1;
varying vec4 shadowPosition2;
varying vec4 shadowPosition3;
#ifdef USE_REFLECTION
varying vec4 reflectionPosition;
#endif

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
    vec3 normal = gl_Normal;
    vertexColour = gl_Color;
#ifdef USE_SKINNING
    // Joint numbers (0 for none) ride in the colour bytes, the first three weights in the
    // binormal; the fourth weight is what the others leave.
    vec4 joints = floor(gl_Color * 255.0 + 0.5);
    vec3 weights = gl_MultiTexCoord2.xyz;
    vec4 w = vec4(weights, max(1.0 - weights.x - weights.y - weights.z, 0.0));
    vec3 skinned = vec3(0.0);
    vec3 skinnedNormal = vec3(0.0);
    float total = 0.0;
    for (int k = 0; k < 4; ++k) {
        float joint = k == 0 ? joints.x : k == 1 ? joints.y : k == 2 ? joints.z : joints.w;
        float weight = k == 0 ? w.x : k == 1 ? w.y : k == 2 ? w.z : w.w;
        if (joint > 0.5) {
            int index = int(joint) - 1;
            skinned += rowsTimes(index, position) * weight;
            skinnedNormal += rowsTimes(index, vec4(normal, 0.0)) * weight;
            total += weight;
        }
    }
    if (total > 0.0) {
        position = vec4(skinned, 1.0);
        normal = skinnedNormal;
    }
    vertexColour = vec4(1.0);
#endif
#ifdef USE_INSTANCING
    // The copy number (k + 0.1) rides in the binormal's x: tangent vertices hand the shader
    // their texture coordinates, tangent and binormal, and a merged mesh is never skinned.
    int instance = int(gl_MultiTexCoord2.x);
    vec4 worldPos = vec4(rowsTimes(instance, position), 1.0);
    vec3 n = rowsTimes(instance, vec4(normal, 0.0));
#else
    vec4 worldPos = vobj.mWorld * position;
    vec3 n = mat3(vobj.mWorld[0].xyz, vobj.mWorld[1].xyz, vobj.mWorld[2].xyz) * normal;
#endif
#if defined(USE_WIND) || defined(USE_GRASS)
#ifdef GRASS_TUFTS
    // A blade sways by its bend weight (binormal x: 0 at the root, 1 at the tip); the tuft's
    // root rides in the tangent, its distance class in the binormal's z.
    float height = gl_MultiTexCoord2.x;
#else
    // The higher up the object, the freer it sways; the base stays put.
    float height = clamp((position.y - vobj.mTextureTranslation.z) * vobj.mTextureTranslation.w, 0.0, 1.0);
#endif
    float t = vfr.mShadowMapInfo.z;
    worldPos.x += sin(t * 1.7 + worldPos.x * 0.13 + worldPos.z * 0.11) * 0.15 * height;
    worldPos.z += sin(t * 1.3 + worldPos.x * 0.07) * 0.1 * height;
#ifdef GRASS_TUFTS
    vec3 root = (vobj.mWorld * vec4(gl_MultiTexCoord1.xyz, 1.0)).xyz;
    // The height range is 0 to the average tuft height, sent as 1 / range.
    float tall = vobj.mTextureTranslation.w > 0.0 ? 1.0 / vobj.mTextureTranslation.w : 1.0;
    worldPos.xyz = grassFlatten(worldPos.xyz, root, height, tall, vobj.mReflectionView);
    worldPos.xyz = root + (worldPos.xyz - root) * grassKeep(root, vfr.mPlayerPosition.xz, gl_MultiTexCoord2.z);
#endif
#endif
#ifdef USE_FUR
    worldPos.xyz += normalize(n) * 0.02;
#endif
    worldPosition = worldPos.xyz;
    worldNormal = n;
    vec2 uv = gl_MultiTexCoord0.xy;
    vec2 turned = vec2(uv.x * vobj.mTextureRotate.x - uv.y * vobj.mTextureRotate.y,
                       uv.x * vobj.mTextureRotate.y + uv.y * vobj.mTextureRotate.x);
    uv0 = turned * vobj.mTextureRotate.zw;
#ifndef USE_SILHOUETTE
    uv0 += vobj.mTextureTranslation.xy;
#endif
#if defined(USE_OCEAN) || defined(USE_RIVER)
    uv0 += vec2(vfr.mShadowMapInfo.z * 0.02, vfr.mShadowMapInfo.z * 0.035);
#endif
    uv1 = gl_MultiTexCoord1.xy;
#if defined(USE_INSTANCING) || defined(USE_WIND) || defined(USE_GRASS)
    shadowPosition1 = vobj.mShadowWorldViewProj * worldPos;
    shadowPosition2 = vobj.mShadowWorldViewProj2 * worldPos;
    shadowPosition3 = vobj.mShadowWorldViewProj3 * worldPos;
#else
    shadowPosition1 = vobj.mShadowWorldViewProj * position;
    shadowPosition2 = vobj.mShadowWorldViewProj2 * position;
    shadowPosition3 = vobj.mShadowWorldViewProj3 * position;
#endif
    gl_Position = vobj.mViewProj * worldPos;
#ifdef USE_REFLECTION
    // Where the point lies in the mirrored view's image.
    reflectionPosition = vobj.mReflectionView * position;
#endif
#ifdef USE_SILHOUETTE
    // The outline: back faces pushed out along the screen-space normal by a few pixels
    // (translation: screen width, height, pixels).
    vec4 clipNormal = vobj.mViewProj * vec4(n, 0.0);
    vec2 push = normalize(clipNormal.xy + vec2(0.000001)) * vobj.mTextureTranslation.z * 2.0
                / max(vobj.mTextureTranslation.xy, vec2(1.0));
    gl_Position.xy += push * gl_Position.w;
#endif
}
