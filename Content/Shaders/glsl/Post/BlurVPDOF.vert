// A post effect's full-screen quad, given in clip space.
varying vec2 uv0;

void main()
{
    uv0 = gl_MultiTexCoord0.xy;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
