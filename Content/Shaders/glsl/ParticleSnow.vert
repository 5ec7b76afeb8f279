// Precipitation particles (Snow): they fall with time and wrap around the viewer.
uniform float time;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec4 position = gl_Vertex;
    position.y -= mod(time * 3.0, 40.0);
    uv0 = gl_MultiTexCoord0.xy;
    vertexColour = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * position;
}
