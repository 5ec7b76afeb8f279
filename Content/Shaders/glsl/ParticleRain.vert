// Precipitation particles (Rain): they fall with time and wrap around the viewer.
uniform float mTime;
uniform float mSpeed;
uniform mat4 mWorldViewProj;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec4 position = gl_Vertex;
    position.y -= mod(mTime * mSpeed * 18.0, 40.0);
    uv0 = gl_MultiTexCoord0.xy;
    vertexColour = gl_Color;
    gl_Position = mWorldViewProj * position;
}
