// A gaussian blur of the previous pass along the screen's y axis: five taps two pixels of the
// frame apart, as wide as nine taps one pixel apart. At half the frame's size on each side (the
// occlusion's level 2) each tap is one texel of the pass it reads. Built again with GLOW_IN for
// the occlusion's last blur: it writes the bloom's glow (on UserMapSampler, a target of its own
// size) in colour and the blurred occlusion in alpha, so that the bloom reads both at once.
uniform sampler2D ColorMapSampler;
#ifdef GLOW_IN
uniform sampler2D UserMapSampler;
#endif
varying vec2 uv0;

void main()
{
    vec2 step = vec2(0.0, 2.0 / float(SCREENY));
    vec4 sum = texture2D(ColorMapSampler, uv0) * 0.4216216;
    sum += (texture2D(ColorMapSampler, uv0 + step) + texture2D(ColorMapSampler, uv0 - step)) * 0.2459459;
    sum += (texture2D(ColorMapSampler, uv0 + step * 2.0) + texture2D(ColorMapSampler, uv0 - step * 2.0)) * 0.0432432;
#ifdef GLOW_IN
    gl_FragColor = vec4(texture2D(UserMapSampler, uv0).rgb, sum.r);
#else
    gl_FragColor = sum;
#endif
}
