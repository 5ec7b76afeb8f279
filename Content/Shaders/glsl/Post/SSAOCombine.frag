// The frame darkened by the ambient occlusion.
uniform sampler2D texture0; // the frame
uniform sampler2D texture1; // the occlusion
varying vec2 uv0;

void main()
{
    gl_FragColor = vec4(texture2D(texture0, uv0).rgb * texture2D(texture1, uv0).r, 1.0);
}
