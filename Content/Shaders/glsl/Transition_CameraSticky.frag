// Blobs of goo close over the grabbed frame.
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
    float blobs = sin(uv.x * 23.0) * sin(uv.y * 17.0 + t * 0.5) * 0.5 + 0.5;
    float goo = smoothstep(1.0 - strength, 1.0 - strength + 0.1, blobs * 0.5 + edge * 0.5);
    vec3 c = texture2D(Texture1Sampler, uv).rgb;
    gl_FragColor = vec4(mix(c, vec3(0.55, 0.45, 0.1), goo * 0.8), 1.0) * vertexColour;
}
