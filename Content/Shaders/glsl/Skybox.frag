// The sky's texture; USE_SKINNING here marks the gradient sky, USE_WIND the drifting clouds,
// USE_INSTANCING the layered sky.
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture2Sampler;
uniform float mTime;
uniform vec4 mHighlightColor; // the first sky colour
varying vec3 direction;
varying vec2 uv0;

void main()
{
    vec4 colour = texture2D(Texture1Sampler, uv0);
#ifdef USE_SKINNING
    float height = clamp(normalize(direction).y, 0.0, 1.0);
    colour.rgb *= mix(vec3(0.85, 0.9, 1.0), vec3(0.35, 0.55, 0.9), height);
#endif
#ifdef USE_WIND
    colour.a *= texture2D(Texture2Sampler, uv0 + vec2(mTime * 0.02, 0.0)).a;
#endif
#ifdef USE_INSTANCING
    colour.rgb = mix(colour.rgb, texture2D(Texture2Sampler, uv0 * 2.0).rgb, 0.5);
#endif
    gl_FragColor = colour;
}
