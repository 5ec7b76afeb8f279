// Screen images: position as given, texture and vertex colour.
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    uv0 = gl_MultiTexCoord0.xy;
    vertexColour = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
