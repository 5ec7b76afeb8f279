// Ambient occlusion from the depth target: how many nearby samples lie in front.
uniform sampler2D texture0; // the depth
uniform sampler2D texture1; // the jittered sphere
varying vec2 uv0;

void main()
{
    float centre = texture2D(texture0, uv0).r;
    vec2 texel = vec2(1.0 / float(SCREENX), 1.0 / float(SCREENY));
    float occlusion = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec2 offset = (texture2D(texture1, vec2(float(i) / float(8), 0.5)).xy * 2.0 - 1.0) * texel * 12.0;
        float neighbour = texture2D(texture0, uv0 + offset).r;
        occlusion += clamp((centre - neighbour) * 50.0, 0.0, 1.0);
    }
    gl_FragColor = vec4(vec3(1.0 - occlusion / float(8)), 1.0);
}
