// Lines in the world, coloured per vertex.
varying vec4 vertexColour;

void main() { gl_FragColor = vertexColour; }
