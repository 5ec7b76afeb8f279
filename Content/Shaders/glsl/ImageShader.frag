// GUI images: the texture times the vertex colour. userData = (first, second parameter,
// mode, 0), userData2 = (A, B, seconds, 0). A weights the picture and B adds the noise (a
// flat mid grey where no noise texture is bound); A = 1 and B = 0 leave the picture exact.
// Modes 2 and 3 add the noise effect: the picture shifts by the noise's red and green scaled
// by the first parameter and takes the noise's blue as grain scaled by the second; the noise
// drifts with time, twice as fast in mode 3.
// Mode 4 cuts the vertex colour out by the picture: dark texels keep the colour, white ones
// leave the target clear (a dimming mask with holes, or a picture printed in ink).
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture3Sampler;
uniform vec4 userData;
uniform vec4 userData2;
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    if (userData.z < 1.5) {
        vec4 colour = vertexColour * texture2D(Texture1Sampler, uv0);
        colour.rgb = colour.rgb * userData2.x + vec3(0.5 * userData2.y * colour.a);
        gl_FragColor = colour;
    } else if (userData.z > 3.5 && userData.z < 4.5) {
        vec4 picture = texture2D(Texture1Sampler, uv0);
        float light = dot(picture.rgb, vec3(0.299, 0.587, 0.114));
        gl_FragColor = vec4(vertexColour.rgb, vertexColour.a * picture.a * (1.0 - light));
    } else {
        float drift = userData2.z * (userData.z - 1.0);
        vec4 noise = texture2D(Texture3Sampler, uv0 * 3.0 + vec2(drift * 0.37, drift * -0.53));
        vec2 shift = (noise.rg - 0.5) * userData.x * 0.1;
        vec4 colour = vertexColour * texture2D(Texture1Sampler, uv0 + shift);
        colour.rgb += vec3((noise.b - 0.5) * userData.y * 8.0 * colour.a);
        colour.rgb = colour.rgb * userData2.x + noise.rgb * (userData2.y * colour.a);
        gl_FragColor = colour;
    }
}
