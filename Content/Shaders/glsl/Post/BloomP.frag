// Bloom and vignette: the parts of the frame above the threshold spill light around them, and
// the corners darken. ExtraData0: amount, threshold, vignette, brightness; ExtraData1: colour.
// Built twice: with GLOW_PASS it gathers the glow alone into a small target; without, it adds
// that glow (on UserMapSampler) to the frame and applies the vignette. Built a third time with
// OCCLUDED: it first darkens the frame by the blurred ambient occlusion (on ScreenMapSampler,
// read filtered from its smaller target) towards the level's shadow colour (ExtraData2), so
// that the occlusion costs no full-screen pass of its own. Built a fourth time with PACKED: the
// glow and the occlusion come together on UserMapSampler (glow in colour, occlusion in alpha).
uniform sampler2D ColorMapSampler;
uniform sampler2D UserMapSampler;
uniform vec4 ExtraData0;
uniform vec4 ExtraData1;
varying vec2 uv0;

#ifdef GLOW_PASS
vec3 bright(vec2 uv)
{
    vec3 c = texture2D(ColorMapSampler, uv).rgb;
    return max(c - vec3(ExtraData0.y * 0.6), 0.0);
}

void main()
{
    vec2 texel = vec2(1.0 / float(SCREENX), 1.0 / float(SCREENY));
    // Twelve taps on two rings: wide enough to spill, cheap enough for every frame.
    vec3 glow = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 6; ++i) {
        float angle = float(i) * 1.0471976;
        vec2 d = vec2(cos(angle), sin(angle)) * texel;
        glow += bright(uv0 + d * 3.0) + bright(uv0 + d.yx * 7.0) * 0.5;
        total += 1.5;
    }
    gl_FragColor = vec4(glow / total, 1.0);
}
#else
#if defined(OCCLUDED) || defined(PACKED)
uniform vec4 ExtraData2;
#endif
#ifdef OCCLUDED
uniform sampler2D ScreenMapSampler;
#endif

void main()
{
    vec3 frame = texture2D(ColorMapSampler, uv0).rgb;
#ifdef PACKED
    vec4 both = texture2D(UserMapSampler, uv0);
    frame *= mix(ExtraData2.rgb, vec3(1.0), both.a);
    vec3 glow = both.rgb;
#else
#ifdef OCCLUDED
    frame *= mix(ExtraData2.rgb, vec3(1.0), texture2D(ScreenMapSampler, uv0).r);
#endif
    vec3 glow = texture2D(UserMapSampler, uv0).rgb;
#endif
    vec3 colour = (frame + glow * ExtraData0.x * 2.0) * ExtraData0.w * ExtraData1.rgb;
    vec2 centred = uv0 - 0.5;
    colour *= 1.0 - dot(centred, centred) * ExtraData0.z * 2.0;
    gl_FragColor = vec4(colour, 1.0);
}
#endif
