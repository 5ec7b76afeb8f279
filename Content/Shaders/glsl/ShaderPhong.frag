// The object shader's pixels: the material's colour and texture, lit by the sun (shadowed by
// the cascades) and by the lights the light manager chose for the object, then fogged.
// Grass objects' tufts (grass without wind; grass foliage is a wind mesh and sways as one).
#if defined(USE_GRASS) && !defined(USE_WIND)
#define GRASS_TUFTS
#endif
struct PerFrame
{
    vec4 mSunColor;
    vec4 mAmbientLightColor;
    vec4 mAmbientLightColor2;
    vec4 mCameraPosition; // w: lighting on
    vec4 mSplitDistance;  // cascade ends; w: shadows on
    vec4 mFogColor;
    vec4 mFogInfo; // start, end, pass value, density
};
struct PerView
{
    vec4 mSunPosition;
    vec4 mShadowMapInfo;
    vec4 mPlayerPosition;
};
struct PerObject
{
    vec4 mDiffuseBaseColor;
    vec4 mSpecular; // shininess, level, alpha
    vec4 mHighlightColor;
    vec4 mSauceColor;
    vec4 mDirLightDirection;
    vec4 mDirLightColor;
    vec4 iLightPointIni; // -, point lights, point lights, spot lights
    vec4 material;       // layers 0 to 2 textured, rim shading
};
uniform PerFrame pfr;
uniform PerView vfr;
uniform PerObject pobj;
// Four vectors per light: colour; position and type; direction and attenuation; spot cosines,
// falloff and reach.
uniform vec4 lights[MAX_LIGHTS_PER_OBJECT * 4];
uniform sampler2D diffuseSampler;
uniform sampler2D NormalMapSampler;
uniform sampler2D ShadowMapSampler;

varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec2 uv0;
varying vec2 uv1;
varying vec4 vertexColour;
varying vec4 shadowPosition1;
varying vec4 shadowPosition2;
varying vec4 shadowPosition3;
#ifdef USE_REFLECTION
uniform sampler2D ReflectionMapSampler;
varying vec4 reflectionPosition;
#endif

#ifndef PHONG_LOW
// Whether a point of the light's view lies in a cascade's part of the map.
bool inCascade(vec3 s, vec2 low, vec2 high)
{
    return s.x >= low.x && s.y >= low.y && s.x <= high.x && s.y <= high.y;
}

// 1 lit, 0.3 in shadow. The cascade is chosen first and the map read once: a software
// rasteriser runs every branch of a pixel group, taken or not, so a read per cascade would
// cost all three and the one-cascade map shares the three-cascade tests (its quarters are
// the whole map). The sun's cascades are orthographic: their positions need no divide.
// eyeDistance: the pixel's distance from the camera.
float sunLight(float eyeDistance)
{
    if (pfr.mSplitDistance.w < 0.5)
        return 1.0;
    bool single = vfr.mShadowMapInfo.w > 0.5;
    vec3 s = shadowPosition1.xyz;
    vec3 s2 = shadowPosition2.xyz;
    vec3 s3 = shadowPosition3.xyz;
    bool in1 = eyeDistance < pfr.mSplitDistance.x
               && inCascade(s, vec2(0.0, single ? 0.0 : 0.5), vec2(single ? 1.0 : 0.5, 1.0));
    bool in2 = !single && eyeDistance < pfr.mSplitDistance.y && inCascade(s2, vec2(0.5, 0.5), vec2(1.0, 1.0));
    bool in3 = !single && eyeDistance < pfr.mSplitDistance.z && inCascade(s3, vec2(0.0, 0.0), vec2(0.5, 0.5));
    s = in1 ? s : (in2 ? s2 : s3);
    bool inside = in1 || in2 || in3;
    // The depth is packed into the four 8-bit channels.
    float stored = dot(texture2D(ShadowMapSampler, s.xy), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    return inside && s.z - 0.0015 > stored ? 0.3 : 1.0;
}
#endif

void main()
{
    vec4 base = pobj.mDiffuseBaseColor;
#if !defined(GRASS_TUFTS) && (defined(USE_VERTEX_COLOR) || !defined(USE_TERRAIN))
    base *= vertexColour;
#endif
    if (pobj.material.x > 0.5)
        base *= texture2D(diffuseSampler, uv0);
#ifdef GRASS_TUFTS
    // A colour splat tints the blade: the vertex colour, shaded by the texture's brightness
    // and as strong as its alpha.
    vec3 tinted = vertexColour.rgb * (0.4 + dot(base.rgb, vec3(0.3, 0.59, 0.11)));
    base.rgb = mix(base.rgb, tinted, vertexColour.a);
#endif
#ifdef USE_TERRAIN
    // Terrain blends its second layer in by the vertex colour's alpha.
    base.rgb = mix(base.rgb, texture2D(NormalMapSampler, uv1 * 8.0).rgb, vertexColour.a);
#endif
#if defined(GRASS_TUFTS) && defined(USE_TRANSPARENCY_REF)
    // A fading patch thins out: its fade cuts into the texture's alpha before the test.
    if (base.a * pobj.mSpecular.z < 0.5)
        discard;
#elif defined(USE_TRANSPARENCY_REF)
    if (base.a < 0.5)
        discard;
#endif
    vec3 colour = base.rgb;
    // The way to the camera serves the shadows, the rim and the fog.
    vec3 toEye = pfr.mCameraPosition.xyz - worldPosition;
    float eyeSquared = dot(toEye, toEye);
    float eyeInverse = inversesqrt(max(eyeSquared, 1e-12));
    float eyeDistance = eyeSquared * eyeInverse;
    if (pfr.mCameraPosition.w > 0.5) {
        vec3 n = normalize(worldNormal);
        vec3 light = mix(pfr.mAmbientLightColor2.rgb, pfr.mAmbientLightColor.rgb, n.y * 0.5 + 0.5);
        float sun = max(dot(n, -normalize(pobj.mDirLightDirection.xyz + vec3(0.0, 0.0, 1e-6))), 0.0);
#ifndef PHONG_LOW
        sun *= sunLight(eyeDistance);
#endif
        light += pobj.mDirLightColor.rgb * sun;
#ifndef NO_POINT_LIGHTS
        // As many turns as the object has lights: a loop of a fixed length runs every turn
        // for every pixel on a software rasteriser, lights or none. Objects without point or
        // spot lights draw with the build that leaves the loop out: a software rasteriser runs
        // one turn of it for every pixel even when it counts none.
        int count = int(min(pobj.iLightPointIni.y + pobj.iLightPointIni.w, float(MAX_LIGHTS_PER_OBJECT)) + 0.5);
        for (int i = 0; i < count; ++i) {
            vec4 lightColour = lights[i * 4];
            vec4 place = lights[i * 4 + 1];
            vec4 aim = lights[i * 4 + 2];
            vec4 cone = lights[i * 4 + 3];
            vec3 toLight = place.xyz - worldPosition;
            float squared = dot(toLight, toLight);
            float inverse = inversesqrt(max(squared, 1e-8));
            float distance = squared * inverse;
            toLight *= inverse;
            float reach = clamp(1.0 - distance / max(cone.w, 0.001), 0.0, 1.0);
            float spot = place.w < 0.0
                             ? clamp((dot(-toLight, normalize(aim.xyz)) - cone.y) / max(cone.x - cone.y, 0.001), 0.0, 1.0)
                             : 1.0;
            light += lightColour.rgb * max(dot(n, toLight), 0.0) * reach * spot;
        }
#endif
#ifdef USE_MOONLIGHT
        light += vec3(0.05, 0.07, 0.12) * max(n.y, 0.0);
#endif
        colour *= light;
        // Objects that ask for rim shading catch the sun's colour along their outline.
        if (pobj.material.w > 0.0) {
            // The cube as products: a software rasteriser works every pixel's power out
            // through a logarithm, whether the object asks for the rim or not.
            float edge = 1.0 - max(dot(n, toEye * eyeInverse), 0.0);
            colour += pfr.mSunColor.rgb * pobj.material.w * (edge * edge * edge);
        }
    }
#ifdef USE_LIGHTMAP
    colour *= texture2D(NormalMapSampler, uv1).rgb * 2.0;
#endif
#ifdef USE_REFLECTION
    colour += vec3(0.04) * pow(1.0 - abs(normalize(worldNormal).y), 4.0);
    vec2 mirrored = reflectionPosition.xy / max(abs(reflectionPosition.w), 0.0001) * 0.5 + 0.5;
    colour = mix(colour, texture2D(ReflectionMapSampler, mirrored).rgb, 0.6);
#endif
#ifdef USE_HIGHLIGHT
    colour += pobj.mHighlightColor.rgb * pobj.mHighlightColor.a;
#endif
#ifdef USE_SAUCE
    colour = mix(colour, pobj.mSauceColor.rgb, 0.5 * pobj.mSauceColor.a);
#endif
#ifdef USE_FROZEN
    colour = mix(colour, vec3(0.7, 0.85, 1.0), 0.45);
#endif
#if defined(USE_OCEAN) || defined(USE_RIVER)
    colour *= vec3(0.8, 0.95, 1.05);
#endif
#ifdef USE_EFFECTS
    colour *= pobj.mHighlightColor.rgb;
#endif
    float alpha = base.a * pobj.mSpecular.z;
#ifdef USE_SILHOUETTE
    // The outline shows its own colour, unlit and unfogged.
    gl_FragColor = vec4(pobj.mDiffuseBaseColor.rgb, 1.0);
    return;
#endif
#ifdef USE_TERRAIN_HEIGHT
    colour *= clamp(0.6 + worldPosition.y * 0.01, 0.6, 1.2);
#endif
    // Linear fog between start and end; fog that is off starts a million units away.
    float fog = clamp((pfr.mFogInfo.y - eyeDistance)
                          / max(pfr.mFogInfo.y - pfr.mFogInfo.x, 0.0001),
                      0.0, 1.0);
    colour = mix(pfr.mFogColor.rgb, colour, fog);
    gl_FragColor = vec4(colour, alpha);
}
