// Depth of field: marks in alpha how far each pixel lies from the focus, for the blurs.
// ExtraData0: depth range, focus range, blur steps.
uniform sampler2D ColorMapSampler;
uniform sampler2D DepthMapSampler;
uniform vec4 ExtraData0;
varying vec2 uv0;

void main()
{
    float depth = texture2D(DepthMapSampler, uv0).r;
    float blur = clamp(abs(depth) / max(abs(ExtraData0.y), 1.0), 0.0, 1.0);
    gl_FragColor = vec4(texture2D(ColorMapSampler, uv0).rgb, blur);
}
