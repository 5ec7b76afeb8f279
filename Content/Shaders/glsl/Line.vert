// Lines in the world, coloured per vertex.
varying vec4 vertexColour;

void main()
{
    vertexColour = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
