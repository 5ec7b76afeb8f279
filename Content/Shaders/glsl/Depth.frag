// Writes the depth into the target's first channel; cut-out textures cut the depth too.
uniform sampler2D texture0;
uniform int hasTexture0;
uniform float farDistance;
varying vec2 uv0;
varying float depth;

void main()
{
#if defined(USE_TRANSPARENCY) || defined(USE_TRANSPARENCY_REF)
    if (hasTexture0 != 0 && texture2D(texture0, uv0).a < 0.5)
        discard;
#endif
#ifdef SHADOW_PASS
    gl_FragColor = vec4(depth, depth * depth, 0.0, 1.0);
#else
    gl_FragColor = vec4(depth / max(farDistance, 1.0), 0.0, 0.0, 1.0);
#endif
}
