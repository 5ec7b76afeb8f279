// The depth-of-field blur along the screen's x axis: wider where the previous pass marked
// more blur (its alpha). ExtraData0: depth range, 4 x strength, blur scale, focus distance.
uniform sampler2D ColorMapSampler;
uniform vec4 ExtraData0;
varying vec2 uv0;

void main()
{
    vec4 centre = texture2D(ColorMapSampler, uv0);
    vec2 step = vec2(1.0 / float(SCREENX), 0.0) * clamp(ExtraData0.z, 1.0, 20.0) * 0.25 * centre.a;
    vec4 sum = centre * 0.227027;
    sum += (texture2D(ColorMapSampler, uv0 + step) + texture2D(ColorMapSampler, uv0 - step)) * 0.3162162;
    sum += (texture2D(ColorMapSampler, uv0 + step * 2.0) + texture2D(ColorMapSampler, uv0 - step * 2.0)) * 0.0702703;
    gl_FragColor = vec4(sum.rgb, centre.a);
}
