// Lines in the world, coloured per vertex; a beam's texture (its soft edge) when it has one.
uniform sampler2D diffuseSampler;
uniform float textured;
varying vec4 vertexColour;

void main()
{
    vec4 colour = vertexColour;
    if (textured > 0.5)
        colour *= texture2D(diffuseSampler, gl_TexCoord[0].xy);
    gl_FragColor = colour;
}
