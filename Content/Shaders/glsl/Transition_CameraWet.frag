// Water runs down the grabbed frame.
uniform sampler2D Texture1Sampler;
uniform vec4 UserData1; // aspect, progress (or the wipe's radius), seconds
uniform vec4 UserData2; // pass value, 1 over the grabbed frame, second and first transition value
varying vec2 uv0;
varying vec2 centred;
varying vec4 vertexColour;

void main()
{
    float strength = clamp(UserData1.y, 0.0, 1.0);
    float t = UserData1.z;
    vec2 uv = uv0;
    float edge = smoothstep(0.25, 0.75, length(centred));
    uv.x += sin(uv.y * 40.0 + t * 3.0) * 0.006 * strength;
    uv.y += sin(uv.x * 25.0 - t * 5.0) * 0.004 * strength;
    vec3 c = texture2D(Texture1Sampler, uv).rgb;
    gl_FragColor = vec4(c * (1.0 - 0.15 * strength * edge), 1.0) * vertexColour;
}
