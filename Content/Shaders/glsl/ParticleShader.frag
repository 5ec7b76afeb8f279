// Particles: the texture tinted by the particle's colour; the base material blends it.
uniform sampler2D texture0;
uniform int hasTexture0;
uniform vec4 materialEmissive;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec4 colour = vertexColour;
    if (hasTexture0 != 0)
        colour *= texture2D(texture0, uv0);
    colour.rgb += materialEmissive.rgb * colour.a;
    gl_FragColor = colour;
}
