// Writes the depth: from the light packed into all four channels of an 8-bit target for the
// shadow lookup, from the view as a share of the far value. Cut-out textures cut it too.
// Grass objects' tufts (grass without wind; grass foliage is a wind mesh and sways as one).
#if defined(USE_GRASS) && !defined(USE_WIND)
#define GRASS_TUFTS
#endif
uniform sampler2D ColorMapSampler;
uniform vec4 MaxD;
#ifdef GRASS_TUFTS
uniform vec4 mAlphaOverride; // the grass object's fade first
#endif
varying vec2 uv0;
varying float depth;

void main()
{
#if defined(GRASS_TUFTS) && (defined(USE_TRANSPARENCY) || defined(USE_TRANSPARENCY_REF))
    // A fading patch thins out in the depth as it does in colour.
    if (texture2D(ColorMapSampler, uv0).a * mAlphaOverride.x < 0.5)
        discard;
#elif defined(USE_TRANSPARENCY) || defined(USE_TRANSPARENCY_REF)
    if (texture2D(ColorMapSampler, uv0).a < 0.5)
        discard;
#endif
#ifdef SHADOW_PASS
    vec4 bytes = fract(min(depth, 0.99999) * vec4(1.0, 255.0, 65025.0, 16581375.0));
    gl_FragColor = bytes - bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    gl_FragColor = vec4(depth / max(MaxD.x, 1.0), 0.0, 0.0, 1.0);
#endif
}
