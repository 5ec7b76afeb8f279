// Ambient occlusion from the depth target: how many jittered neighbours lie in front.
// ExtraData0: target size, fog density, fog maximum; ExtraData2: radius, strength, bias, -.
// SampleOffsets0..3: the eight offsets inside the unit sphere (two to a vector), read once from
// the 4 x 4 offsets texture.
uniform sampler2D DepthMapSampler;
uniform vec4 ExtraData0;
uniform vec4 ExtraData2;
uniform vec4 SampleOffsets0;
uniform vec4 SampleOffsets1;
uniform vec4 SampleOffsets2;
uniform vec4 SampleOffsets3;
varying vec2 uv0;

float occluder(float centre, vec2 offset)
{
    float difference = centre - texture2D(DepthMapSampler, uv0 + offset).r;
    // Only near occluders count: a far jump in depth is another object's edge.
    return step(ExtraData2.z * 0.01, difference) * (1.0 - smoothstep(0.5, 4.0, difference));
}

void main()
{
    float centre = texture2D(DepthMapSampler, uv0).r;
    vec2 texel = 1.0 / max(ExtraData0.xy, vec2(1.0));
    vec2 scale = texel * (6.0 / max(centre * ExtraData2.x, 0.05));
    float occlusion = occluder(centre, SampleOffsets0.xy * scale) + occluder(centre, SampleOffsets0.zw * scale)
                      + occluder(centre, SampleOffsets1.xy * scale) + occluder(centre, SampleOffsets1.zw * scale)
                      + occluder(centre, SampleOffsets2.xy * scale) + occluder(centre, SampleOffsets2.zw * scale)
                      + occluder(centre, SampleOffsets3.xy * scale) + occluder(centre, SampleOffsets3.zw * scale);
    float ao = 1.0 - ExtraData2.y * occlusion / 8.0;
    gl_FragColor = vec4(vec3(clamp(ao, 0.0, 1.0)), 1.0);
}
