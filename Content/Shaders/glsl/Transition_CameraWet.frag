// Rain on the lens: drops (texture 1) and drips running down (texture 2) bend the grabbed
// frame (texture 4) through the water's normals (texture 3).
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
    vec4 drops = texture2D(Texture1Sampler, uv0);
    vec4 drips = texture2D(Texture2Sampler, vec2(uv0.x, fract(uv0.y - t * 0.15)));
    float water = clamp(max(drops.a, drips.a), 0.0, 1.0);
    vec2 bend = (texture2D(Texture3Sampler, uv0).xy * 2.0 - 1.0) * 0.03 * water;
    vec2 uv = uv0 + bend;
    uv.x += sin(uv0.y * 40.0 + t * 3.0) * 0.002;
    // The grabbed frame is a render target: its first row is the bottom of the picture.
    vec3 c = texture2D(Texture4Sampler, vec2(uv.x, 1.0 - uv.y)).rgb;
    c *= 1.0 - 0.12 * water + 0.08 * water * drops.r;
    gl_FragColor = vec4(c, strength) * vertexColour;
}
