// Lines in the world. A beam's ribbons have no width of their own: each vertex moves out along
// its normal (zero for plain lines), scaled by the beam's half width.
uniform mat4 mWorldViewProj;
uniform float lineHalfWidth;
varying vec4 vertexColour;

void main()
{
    vertexColour = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    vec4 position = vec4(gl_Vertex.xyz + gl_Normal * lineHalfWidth, 1.0);
    gl_Position = mWorldViewProj * position;
}
