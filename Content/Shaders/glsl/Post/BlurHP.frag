// A nine-tap gaussian blur of the previous pass along the screen's x axis.
uniform sampler2D ColorMapSampler;
varying vec2 uv0;

void main()
{
    vec2 step = vec2(1.0 / float(SCREENX), 0.0);
    float weights[5];
    weights[0] = 0.227027;
    weights[1] = 0.1945946;
    weights[2] = 0.1216216;
    weights[3] = 0.054054;
    weights[4] = 0.016216;
    vec4 sum = texture2D(ColorMapSampler, uv0) * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture2D(ColorMapSampler, uv0 + step * float(i)) * weights[i];
        sum += texture2D(ColorMapSampler, uv0 - step * float(i)) * weights[i];
    }
    gl_FragColor = sum;
}
