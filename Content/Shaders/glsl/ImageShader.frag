// Screen images: the texture tinted by the vertex colour.
uniform sampler2D texture0;
uniform int hasTexture0;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec4 colour = vertexColour;
    if (hasTexture0 != 0)
        colour *= texture2D(texture0, uv0);
    gl_FragColor = colour;
}
