// Loading-screen transitions: a full-screen quad; the aspect-corrected position from the centre
// lets the wipes draw round circles on any screen.
uniform vec4 ScreenData; // render width, height
varying vec2 uv0;
varying vec2 centred;
varying vec4 vertexColour;

void main()
{
    uv0 = gl_MultiTexCoord0.xy;
    float aspect = ScreenData.x / max(ScreenData.y, 1.0);
    centred = vec2((uv0.x - 0.5) * aspect, uv0.y - 0.5);
    vertexColour = gl_Color;
    gl_Position = ftransform();
}
