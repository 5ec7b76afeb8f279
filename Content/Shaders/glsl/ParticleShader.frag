// Particles: the texture times the vertex colour; additive ones weigh their colour by alpha.
// Soft particles (mDepthFade > 0) fade out where they come within mDepthFade units in front of
// the scene behind them, read from the scene depth in layer 3 (view depth / mDepthFar).
uniform sampler2D Texture1Sampler;
uniform sampler2D Texture3Sampler;
uniform float additive;
uniform float mDepthFade;
uniform float mDepthFar;
varying vec2 uv0;
varying vec4 vertexColour;
varying vec4 clipPosition;

void main()
{
    vec4 colour = vertexColour * texture2D(Texture1Sampler, uv0);
    if (mDepthFade > 0.0) {
        vec2 screen = clipPosition.xy / clipPosition.w * 0.5 + 0.5;
        float scene = texture2D(Texture3Sampler, screen).r * mDepthFar;
        colour.a *= clamp((scene - clipPosition.w) / mDepthFade, 0.0, 1.0);
    }
    if (additive > 0.5)
        colour.rgb *= colour.a;
    gl_FragColor = colour;
}
