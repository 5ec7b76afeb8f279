// GUI images: the texture times the vertex colour.
uniform sampler2D Texture1Sampler;
uniform vec4 userData;
varying vec2 uv0;
varying vec4 vertexColour;

void main() { gl_FragColor = vertexColour * texture2D(Texture1Sampler, uv0); }
