// Depth of field: the sharp and the blurred frame mixed by the distance from the focus.
uniform sampler2D texture0; // the sharp frame
uniform sampler2D texture1; // the blurred frame
uniform sampler2D texture2; // the depth
uniform vec4 focus; // x: near, y: focus, z: far
varying vec2 uv0;

void main()
{
    float depth = texture2D(texture2, uv0).r * focus.z;
    float blur = clamp(abs(depth - focus.y) / max(focus.z - focus.x, 1.0), 0.0, 1.0);
    gl_FragColor = mix(texture2D(texture0, uv0), texture2D(texture1, uv0), blur);
}
