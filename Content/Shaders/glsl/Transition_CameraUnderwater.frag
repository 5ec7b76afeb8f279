// The grabbed frame sways in blue-green water.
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
    uv += vec2(sin(uv.y * 12.0 + t * 2.0), cos(uv.x * 10.0 + t * 1.7)) * 0.008 * strength;
    vec3 c = texture2D(Texture1Sampler, uv).rgb;
    gl_FragColor = vec4(mix(c, c * vec3(0.4, 0.8, 0.9), strength), 1.0) * vertexColour;
}
