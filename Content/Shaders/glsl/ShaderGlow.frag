// A glow around an object: strongest at its silhouette.
uniform vec4 highlightColour;
varying vec3 viewNormal;
varying vec3 viewPosition;
varying vec2 uv0;

void main()
{
    float rim = 1.0 - abs(dot(normalize(viewNormal), normalize(-viewPosition)));
    gl_FragColor = vec4(highlightColour.rgb, highlightColour.a * rim * rim);
}
