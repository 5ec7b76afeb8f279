// Colour grading through a 16x16x16 lookup strip (256 x 16 texels).
uniform sampler2D texture0; // the frame
uniform sampler2D texture1; // the lookup strip
varying vec2 uv0;

void main()
{
    vec3 colour = clamp(texture2D(texture0, uv0).rgb, 0.0, 1.0);
    float slice = floor(colour.b * 15.0);
    vec2 lookup = vec2((slice * 16.0 + colour.r * 15.0 + 0.5) / 256.0, (colour.g * 15.0 + 0.5) / 16.0);
    gl_FragColor = vec4(texture2D(texture1, lookup).rgb, 1.0);
}
