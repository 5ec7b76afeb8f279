// The grabbed frame pales to ice blue from the edges in.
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
    vec3 c = texture2D(Texture1Sampler, uv).rgb;
    float grey = dot(c, vec3(0.3, 0.59, 0.11));
    vec3 ice = mix(vec3(grey), vec3(0.75, 0.9, 1.0), 0.5);
    gl_FragColor = vec4(mix(c, ice, strength * (0.4 + 0.6 * edge)), 1.0) * vertexColour;
}
