// Rain: the weather texture, tinted, faded at the band, area and distance edges and hidden
// where the weather depth map shows a roof between the sky and the point.
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture2Sampler;
uniform float mWeatherMapOn;
varying vec2 uv0;
varying float fade;
varying vec4 weatherPos;

void main()
{
    vec4 colour = texture2D(Texture1Sampler, uv0) * vec4(0.75, 0.8, 0.9, 0.7);
    if (mWeatherMapOn > 0.5 && weatherPos.w > 0.0) {
        vec3 p = weatherPos.xyz / weatherPos.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0) {
            float stored = dot(texture2D(Texture2Sampler, p.xy), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
            if (p.z > stored + 0.002)
                colour.a = 0.0;
        }
    }
    colour.a *= fade;
    if (colour.a < 0.01)
        discard;
    gl_FragColor = colour;
}
