// Precipitation particles (Sand): a tinted, faded texture.
uniform sampler2D Texture1Sampler;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec4 colour = vertexColour * vec4(vec3(0.9, 0.78, 0.55), 1.0);
    colour *= texture2D(Texture1Sampler, uv0);
#ifdef USE_TRANSPARENCY
    colour.a *= 0.8;
#endif
    gl_FragColor = colour;
}
