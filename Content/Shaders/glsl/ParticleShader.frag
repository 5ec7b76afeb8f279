// Particles: the texture times the vertex colour; additive ones weigh their colour by alpha.
uniform sampler2D Texture1Sampler;
uniform float additive;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec4 colour = vertexColour * texture2D(Texture1Sampler, uv0);
    if (additive > 0.5)
        colour.rgb *= colour.a;
    gl_FragColor = colour;
}
