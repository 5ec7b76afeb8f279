// The sky's texture; USE_SKINNING here marks the gradient sky, USE_WIND the drifting clouds,
// USE_INSTANCING the layered dome. The sky values arrive as mHighlightColor: cloud cover,
// gradient blend, star fade and the alpha factor.
// Layers: 1 the sky, 2 clouds or stars, 3 stars of the layered dome, 7 its moon (unit 6).
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture2Sampler;
uniform sampler2D Texture3Sampler;
#ifdef USE_INSTANCING
uniform sampler2D Texture7Sampler;
#endif
uniform float mTime;
uniform vec4 mHighlightColor;
#ifdef USE_INSTANCING
uniform vec4 mDiffuseBaseColor;  // the colour below the horizon
varying float daylight;          // from the vertices: 0 at night, 1 by day
varying vec3 moonFrame;          // the direction in the moon's frame, not normalised
#endif
varying vec3 direction;
varying vec2 uv0;
varying vec4 tint;

// The vertical shading a gradient blend mixes in: pale at the horizon, deep at the zenith.
vec3 gradient(float height)
{
    return mix(vec3(1.0, 0.97, 0.92), vec3(0.45, 0.6, 0.95), height);
}

void main()
{
    float cloudCover = mHighlightColor.x;
    float gradientBlend = mHighlightColor.y;
    float starFade = mHighlightColor.z;
    float inverseLength = inversesqrt(dot(direction, direction));
    vec3 d = direction * inverseLength;
    float height = clamp(d.y, 0.0, 1.0);
    vec4 colour = texture2D(Texture1Sampler, uv0) * tint;
#ifdef USE_SKINNING
    colour.rgb = mix(colour.rgb, colour.rgb * gradient(height), gradientBlend);
    // The weights below are the same for every pixel: a layer that adds nothing is not read.
    if (starFade > 0.0)
        colour.rgb += texture2D(Texture2Sampler, uv0 * 4.0).rgb * starFade;
#endif
#ifdef USE_WIND
    // Clouds cover more of the face as the cover grows; they drift with the sky's time.
    float cover = texture2D(Texture2Sampler, uv0 + vec2(mTime * 0.02, 0.0)).a;
    colour.a *= smoothstep(1.0 - cloudCover, 1.2 - cloudCover, cover);
    colour.rgb = mix(colour.rgb, colour.rgb * gradient(height), gradientBlend);
#endif
#ifdef USE_INSTANCING
    // The dome's vertices are white: the alpha factor comes from the object.
    colour.a *= mHighlightColor.w;
    colour.rgb = mix(colour.rgb, colour.rgb * gradient(height) * mix(0.15, 1.0, daylight), gradientBlend);
    // The weights below are the same for every pixel: a layer that adds nothing is not read.
    // The sky's layers are clamped at their edges: the clouds and stars wrap round the dome
    // here, the clouds across only, so that the zenith does not meet the nadir.
    if (cloudCover > 0.0) {
        vec2 cloudAt = uv0 * vec2(2.0, 1.0) + vec2(mTime * 0.01, 0.0);
        vec4 clouds = texture2D(Texture2Sampler, vec2(fract(cloudAt.x), cloudAt.y));
        colour.rgb = mix(colour.rgb, clouds.rgb * mix(0.2, 1.0, daylight), clouds.a * cloudCover);
    }
    // By day (the varying may miss 1.0 by a rounding) night's layers add nothing visible.
    if (daylight < 0.999) {
        colour.rgb += texture2D(Texture3Sampler, fract(uv0 * 4.0)).rgb * starFade * (1.0 - daylight);
        vec3 moon = moonFrame * inverseLength;
        vec2 disc = moon.xy * 6.0;
        if (moon.z > 0.0 && dot(disc, disc) < 1.0) {
            vec4 lit = texture2D(Texture7Sampler, disc * 0.5 + 0.5);
            colour.rgb = mix(colour.rgb, lit.rgb, lit.a * (1.0 - daylight));
        }
    }
    // Below the horizon the sea's colour takes over.
    colour.rgb = mix(colour.rgb, mDiffuseBaseColor.rgb, clamp(-d.y * 4.0, 0.0, 1.0) * mDiffuseBaseColor.a);
#endif
    gl_FragColor = colour;
}
