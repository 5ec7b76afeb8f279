// Ambient occlusion from the depth target: how many jittered neighbours lie in front.
// ExtraData0: target size, fog density, fog maximum; ExtraData2: radius, strength, bias, -.
uniform sampler2D DepthMapSampler;
uniform sampler2D UserMapSampler; // offsets inside the unit sphere, 4 x 4
uniform vec4 ExtraData0;
uniform vec4 ExtraData2;
varying vec2 uv0;

void main()
{
    float centre = texture2D(DepthMapSampler, uv0).r;
    vec2 texel = 1.0 / max(ExtraData0.xy, vec2(1.0));
    float radius = 6.0 / max(centre * ExtraData2.x, 0.05);
    float occlusion = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec2 cell = vec2(mod(float(i), 4.0) + 0.5, floor(mod(float(i), 16.0) / 4.0) + 0.5) / 4.0;
        vec2 offset = (texture2D(UserMapSampler, cell).xy * 2.0 - 1.0) * texel * radius * (1.0 + float(i / 16));
        float neighbour = texture2D(DepthMapSampler, uv0 + offset).r;
        float difference = centre - neighbour;
        // Only near occluders count: a far jump in depth is another object's edge.
        occlusion += step(ExtraData2.z * 0.01, difference) * (1.0 - smoothstep(0.5, 4.0, difference));
    }
    float ao = 1.0 - ExtraData2.y * occlusion / float(8);
    gl_FragColor = vec4(vec3(clamp(ao, 0.0, 1.0)), 1.0);
}
