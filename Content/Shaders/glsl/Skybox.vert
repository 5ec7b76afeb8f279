// The sky: it stays around the viewer, drawn behind everything.
uniform mat4 worldMatrix;
uniform mat4 viewMatrix;
varying vec3 direction;
varying vec2 uv0;

void main()
{
    direction = gl_Vertex.xyz;
    uv0 = gl_MultiTexCoord0.xy;
    vec4 position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_Position = position.xyww;
}
