// The image swirls in about the centre while it covers the frame.
uniform sampler2D Texture1Sampler;
uniform vec4 UserData1; // aspect, progress (or the wipe's radius), seconds
uniform vec4 UserData2; // pass value, 1 over the grabbed frame, second and first transition value
varying vec2 uv0;
varying vec2 centred;
varying vec4 vertexColour;

void main()
{
    float p = clamp(UserData1.y, 0.0, 1.0);
    float d = length(centred);
    float angle = (1.0 - p) * 6.0 * (1.0 - smoothstep(0.0, 0.8, d));
    float s = sin(angle), c = cos(angle);
    vec2 q = vec2(c * centred.x - s * centred.y, s * centred.x + c * centred.y);
    vec2 uv = vec2(q.x / max(UserData1.x, 0.01) + 0.5, q.y + 0.5);
    vec4 colour = vertexColour * texture2D(Texture1Sampler, uv);
    gl_FragColor = vec4(colour.rgb, colour.a * p);
}
