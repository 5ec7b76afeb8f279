// Colour grading through two 16 x 16 x 16 look-up strips (256 x 16 texels), blended.
// ExtraData0: the blend from the first look-up towards the second.
uniform sampler2D ColorMapSampler; // the frame
uniform sampler2D UserMapSampler;  // the first look-up
uniform sampler2D DepthMapSampler; // the second look-up takes the depth's unit here
uniform float ExtraData0;
varying vec2 uv0;

vec3 lookUp(sampler2D strip, vec3 c)
{
    float slice = floor(c.b * 15.0);
    float next = min(slice + 1.0, 15.0);
    float t = c.b * 15.0 - slice;
    vec2 inSlice = vec2(c.r * 15.0 + 0.5, c.g * 15.0 + 0.5);
    vec3 a = texture2D(strip, vec2((slice * 16.0 + inSlice.x) / 256.0, inSlice.y / 16.0)).rgb;
    vec3 b = texture2D(strip, vec2((next * 16.0 + inSlice.x) / 256.0, inSlice.y / 16.0)).rgb;
    return mix(a, b, t);
}

void main()
{
    vec3 colour = clamp(texture2D(ColorMapSampler, uv0).rgb, 0.0, 1.0);
    vec3 graded = lookUp(UserMapSampler, colour);
    if (ExtraData0 > 0.0)
        graded = mix(graded, lookUp(DepthMapSampler, colour), ExtraData0);
    gl_FragColor = vec4(graded, 1.0);
}
