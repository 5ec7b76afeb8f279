// A moving sheen across an object, added to what is under it.
uniform vec4 highlightColour;
uniform float time;
varying vec3 viewNormal;
varying vec3 viewPosition;
varying vec2 uv0;

void main()
{
    float band = clamp(1.0 - abs(fract(uv0.x + uv0.y * 0.5 - time * 0.5) - 0.5) * 6.0, 0.0, 1.0);
    gl_FragColor = vec4(highlightColour.rgb * band * highlightColour.a, 1.0);
}
