// Particles and flat effects.
uniform mat4 mWorldViewProj;
varying vec2 uv0;
varying vec4 vertexColour;
varying vec4 clipPosition; // for the scene depth under the fragment and the fragment's own

void main()
{
    uv0 = gl_MultiTexCoord0.xy;
    vertexColour = gl_Color;
    gl_Position = mWorldViewProj * gl_Vertex;
    clipPosition = gl_Position;
}
