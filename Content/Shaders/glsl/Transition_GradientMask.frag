// The second texture's grey levels decide which pixels the image covers first.
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture2Sampler;
uniform vec4 UserData1; // aspect, progress (or the wipe's radius), seconds
uniform vec4 UserData2; // pass value, 1 over the grabbed frame, second and first transition value
varying vec2 uv0;
varying vec2 centred;
varying vec4 vertexColour;

void main()
{
    float p = clamp(UserData1.y, 0.0, 1.0);
    float mask = texture2D(Texture2Sampler, uv0).r;
    float cover = smoothstep(mask - 0.1, mask, p * 1.1);
    vec4 c = vertexColour * texture2D(Texture1Sampler, uv0);
    gl_FragColor = vec4(c.rgb, c.a * cover);
}
