// Rain on the lens over the grabbed frame: drops (texture 1) and running streaks (texture 2)
// bend the frame (texture 4) by their normals (texture 3); between them the view shows through.
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture2Sampler;
uniform sampler2D Texture3Sampler;
uniform sampler2D Texture4Sampler;
uniform vec4 UserData1; // aspect, progress (or the wipe's radius), seconds
uniform vec4 UserData2; // pass value, 1 over the grabbed frame, second and first transition value
varying vec2 uv0;
varying vec2 centred;
varying vec4 vertexColour;

void main()
{
    float strength = clamp(UserData1.y, 0.0, 1.0);
    float t = UserData1.z;
    vec2 lensUv = vec2(uv0.x * UserData1.x, uv0.y) * 1.4;
    vec4 drop = texture2D(Texture1Sampler, lensUv);
    vec4 streak = texture2D(Texture2Sampler, vec2(uv0.x * UserData1.x * 3.0, uv0.y * 0.8 - t * 0.3));
    vec4 normal = texture2D(Texture3Sampler, lensUv);
    float wet = max(drop.a, streak.a) * strength;
    vec2 bend = (normal.rg * 2.0 - 1.0) * normal.a + vec2(0.0, streak.a * 0.5);
    vec3 behind = texture2D(Texture4Sampler, uv0 + bend * 0.03).rgb;
    vec3 c = mix(behind, drop.rgb, 0.25 * drop.a) * (1.0 - 0.1 * normal.a);
    gl_FragColor = vec4(c, wet) * vertexColour;
}
