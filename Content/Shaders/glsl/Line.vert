// Debug and effect lines.
uniform mat4 mWorldViewProj;
varying vec4 vertexColour;

void main()
{
    vertexColour = gl_Color;
    gl_Position = mWorldViewProj * gl_Vertex;
}
