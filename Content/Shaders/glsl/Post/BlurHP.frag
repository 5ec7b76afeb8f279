// A gaussian blur of the previous pass along the screen's x axis: five taps two pixels of the
// frame apart, as wide as nine taps one pixel apart. At half the frame's size on each side (the
// occlusion's level 2) each tap is one texel of the pass it reads.
uniform sampler2D ColorMapSampler;
varying vec2 uv0;

void main()
{
    vec2 step = vec2(2.0 / float(SCREENX), 0.0);
    vec4 sum = texture2D(ColorMapSampler, uv0) * 0.4216216;
    sum += (texture2D(ColorMapSampler, uv0 + step) + texture2D(ColorMapSampler, uv0 - step)) * 0.2459459;
    sum += (texture2D(ColorMapSampler, uv0 + step * 2.0) + texture2D(ColorMapSampler, uv0 - step * 2.0)) * 0.0432432;
    gl_FragColor = sum;
}
