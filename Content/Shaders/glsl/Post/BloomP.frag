// Bloom: the bright part of the frame, blurred later, added back with a vignette.
uniform sampler2D texture0; // the frame
uniform sampler2D texture1; // the blurred bright part
uniform float bloomStrength;
varying vec2 uv0;

void main()
{
    vec3 frame = texture2D(texture0, uv0).rgb;
    vec3 bloom = texture2D(texture1, uv0).rgb;
    vec2 centred = uv0 - 0.5;
    float vignette = 1.0 - dot(centred, centred) * 0.8;
    gl_FragColor = vec4((frame + bloom * bloomStrength) * vignette, 1.0);
}
