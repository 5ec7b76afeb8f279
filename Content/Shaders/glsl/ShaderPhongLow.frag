// The object shader at the low level: the material, its texture and one light.
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform int hasTexture0;
uniform int lighting;
uniform vec4 materialDiffuse;
uniform vec4 materialEmissive;
uniform vec4 ambientColour;
uniform int lightCount;
uniform vec4 lightPosition[MAX_LIGHTS_PER_OBJECT];
uniform vec4 lightColour[MAX_LIGHTS_PER_OBJECT];

varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec2 uv0;
varying vec2 uv1;
varying vec4 vertexColour;

void main()
{
    vec4 base = materialDiffuse * vertexColour;
    if (hasTexture0 != 0)
        base *= texture2D(texture0, uv0);
#ifdef USE_TRANSPARENCY_REF
    if (base.a < 0.5)
        discard;
#endif
    vec3 colour = base.rgb;
    if (lighting != 0) {
        vec3 light = ambientColour.rgb;
        if (lightCount > 0) {
            vec3 toLight = lightPosition[0].xyz - worldPosition;
            float reach = clamp(1.0 - length(toLight) / max(lightPosition[0].w, 0.001), 0.0, 1.0);
            light += lightColour[0].rgb * max(dot(normalize(worldNormal), normalize(toLight)), 0.0) * reach;
        }
        colour *= light;
    }
#ifdef USE_LIGHTMAP
    colour *= texture2D(texture1, uv1).rgb * 2.0;
#endif
    gl_FragColor = vec4(colour + materialEmissive.rgb, base.a);
}
