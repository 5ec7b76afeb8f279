// Motion blur: samples along the screen motion of the camera since the last frame.
uniform sampler2D texture0;
uniform vec2 cameraMotion; // in screen units
varying vec2 uv0;

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture2D(texture0, uv0 - cameraMotion * (float(i) / 8.0));
    gl_FragColor = sum / 8.0;
}
