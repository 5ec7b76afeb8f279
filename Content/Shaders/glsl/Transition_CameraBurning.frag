// The grabbed frame glows orange from the edges in.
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
    uv.y += sin(uv.x * 30.0 + t * 8.0) * 0.004 * strength * edge;
    vec3 c = texture2D(Texture1Sampler, uv).rgb;
    vec3 fire = vec3(1.0, 0.45, 0.1) * (0.6 + 0.4 * sin(t * 6.0 + uv.y * 12.0));
    gl_FragColor = vec4(mix(c, fire, edge * strength), 1.0) * vertexColour;
}
